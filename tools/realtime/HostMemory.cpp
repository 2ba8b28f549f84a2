#include "tools/realtime/HostMemory.h"
#include "tools/host/PluginHost.h"
#include "tools/host/Signals.h"
#include "processor/PluginProcessor.h"

#include <cstdio>
#include <fstream>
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
void setDense (juce::AudioPluginInstance& instance)
{
    Velisto_v3AudioProcessor ranges;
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
    for (double rate : { 48000.0, 192000.0 })
    {
        const auto input = Signals::sungNotes ({ 79, 81, 83 }, 0.9, 0.12, 20.0, rate, 2, true);
        const double before = residentMegabytes();
        double afterPrepare = 0.0;
        std::unique_ptr<juce::AudioPluginInstance> instances[2];
        double added[2] {};
        for (int i = 0; i < 2; ++i)
        {
            const double start = residentMegabytes();
            instances[i] = PluginHost::load (bundle, rate, 512, error);
            if (instances[i] == nullptr)
            {
                std::fprintf (stderr, "host memory: %s\n", error.toRawUTF8());
                return;
            }
            instances[i]->prepareToPlay (rate, 512);
            afterPrepare = residentMegabytes();
            setDense (*instances[i]);
            PluginHost::FixedTempoPlayHead playHead;
            playHead.bpm = 999.0;
            PluginHost::render (*instances[i], input, 512, rate, playHead);
            added[i] = residentMegabytes() - start;
            if (i == 0)
                std::printf ("host memory at %.0f kHz: the first instance (with the bundle's code) adds %.1f MB after prepare,"
                             " %.1f MB after 20 s of the densest settings\n",
                             rate / 1000.0, afterPrepare - start, added[0]);
        }
        std::printf ("host memory at %.0f kHz: a second instance adds %.1f MB (both: %.1f MB over the host alone)\n",
                     rate / 1000.0, added[1], residentMegabytes() - before);
    }
}
}
