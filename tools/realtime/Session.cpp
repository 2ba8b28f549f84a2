/*
 * Builds one processor with a fixed play-head tempo, bus layout, sequencer seed and parameter
 * settings, then feeds it blocks copied out of a longer input and times each processBlock call in
 * thread CPU time. The constructor sets the layout, seed and play head before prepareToPlay, and
 * the parameters after it.
 */
#include "tools/realtime/Session.h"
#include "tools/host/BusLayouts.h"

#include <ctime>

namespace Realtime
{
double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1e-9 * (double) now.tv_nsec;
}

double monotonicSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_MONOTONIC, &now);
    return (double) now.tv_sec + 1e-9 * (double) now.tv_nsec;
}

void setParameter (Velisto_v3AudioProcessor& processor, const std::string& id, float plain)
{
    auto* parameter = processor.getParameters().getParameter (id);
    jassert (parameter != nullptr);
    // Takes a plain value and maps it into 0..1 with the parameter's own range, so callers pass
    // values in the units the control shows.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

Session::Session (double sampleRate, int blockSize, int channelCount, double hostTempo,
                  const std::vector<std::pair<std::string, float>>& settings, juce::int64 seed)
    : rate (sampleRate), block (blockSize), channels (channelCount), buffer (channelCount, blockSize)
{
    playHead.bpm = hostTempo;
    processor.setBusesLayout (PluginHost::layoutFor (channels));
    processor.getEngine().setSequencerSeed (seed);
    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
    for (const auto& [id, value] : settings)
        setParameter (processor, id, value);
}

double Session::processBlockAt (const juce::AudioBuffer<float>& input, int start)
{
    return processBlockAt (input, start, block);
}

// Input channel ch % input channels feeds channel ch, so a mono input fills every channel of a
// stereo session with the same samples; start + length must lie within the input.
double Session::processBlockAt (const juce::AudioBuffer<float>& input, int start, int length)
{
    // Filled just before processing, as a host's fresh buffer is.
    for (int ch = 0; ch < channels; ++ch)
        buffer.copyFrom (ch, 0, input, ch % input.getNumChannels(), start, length);
    // The view covers the first `length` samples of the prepared buffer, so a shorter block reuses
    // it; length must not exceed the prepared block size.
    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, length);
    // Only the processBlock call falls between the two clock reads; the copy above is not counted.
    const double t0 = threadSeconds();
    processor.processBlock (view, midi);
    return threadSeconds() - t0;
}
}
