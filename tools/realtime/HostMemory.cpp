#include "tools/realtime/HostMemory.h"
#include "tools/host/PluginHost.h"
#include "tools/host/Signals.h"
#include "processor/PluginProcessor.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>
#include <unistd.h>

namespace Realtime
{
namespace
{
// Resident memory of this process in MB (Linux: /proc/self/statm).
double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long long size = 0, resident = 0;
    statm >> size >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / 1048576.0;
}

// The densest setting of the block-size bench's, as a host sets it: every
// value normalised by the plug-in's own ranges.
void setDense (juce::AudioPluginInstance& instance, Velisto_v3AudioProcessor& ranges)
{
    const std::pair<const char*, float> settings[] = {
        { "Tempo", 999.0f }, { "Feel", 2.0f }, { "TimeSignatureTop", 8.0f }, { "Octave", 2.0f },
        { "Range", 2.0f }, { "Voices", 5.0f },
    };
    for (const auto& [id, plain] : settings)
        if (auto* hosted = PluginHost::parameterNamed (instance, id))
            if (auto* own = ranges.getParameters().getParameter (id))
                hosted->setValueNotifyingHost (own->convertTo0to1 (plain));
}
}

void runHostMemory()
{
    juce::String error;
    const auto bundle = PluginHost::builtBundlePath();
    const double rates[] = { 48000.0, 192000.0 };
    // Made first, so that the inputs do not count.
    std::vector<juce::AudioBuffer<float>> inputs;
    for (double rate : rates)
        inputs.push_back (Signals::sungNotes ({ 79, 81, 83 }, 0.9, 0.12, 20.0, rate, 2, true));
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    PluginHost::FixedTempoPlayHead playHead;
    playHead.bpm = 999.0;
    // The plug-in's own ranges, made before the measurements start (an
    // instance made and freed between them would leave its memory counted).
    Velisto_v3AudioProcessor ranges;

    // Every instance stays loaded until the end: memory a freed one gave back
    // to the allocator would otherwise serve the next one unseen.
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    const double hostAlone = residentMegabytes();
    for (size_t r = 0; r < std::size (rates); ++r)
    {
        const double rate = rates[r];
        for (int i = 0; i < 2; ++i)
        {
            const double start = residentMegabytes();
            auto instance = PluginHost::load (bundle, rate, 512, error);
            if (instance == nullptr)
            {
                std::fprintf (stderr, "host memory: %s\n", error.toRawUTF8());
                return;
            }
            instance->setPlayHead (&playHead);
            instance->prepareToPlay (rate, 512);
            const double prepared = residentMegabytes() - start;
            setDense (*instance, ranges);
            const auto& input = inputs[r];
            for (int at = 0; at + 512 <= input.getNumSamples(); at += 512)
            {
                for (int c = 0; c < 2; ++c)
                    buffer.copyFrom (c, 0, input, c, at, 512);
                instance->processBlock (buffer, midi);
            }
            std::printf ("host memory at %.0f kHz: instance %zu%s adds %.1f MB after prepare, %.1f MB after 20 s of the"
                         " densest settings\n", rate / 1000.0, instances.size() + 1,
                         instances.empty() ? " (with the bundle's code)" : "", prepared, residentMegabytes() - start);
            instances.push_back (std::move (instance));
        }
    }
    std::printf ("host memory: %zu instances add %.1f MB to the host alone\n", instances.size(),
                 residentMegabytes() - hostAlone);
}
}
