#pragma once

#include "processor/PluginProcessor.h"

#include <string>
#include <utility>
#include <vector>

// One instance of the processor driven block by block as a host drives it,
// with a play head that reports a tempo, timed in thread CPU time.
namespace Realtime
{
    // Thread CPU time in seconds: other processes on the machine do not count.
    double threadSeconds();
    // The monotonic clock, for matching blocks with a profiler's samples.
    double monotonicSeconds();

    struct Session
    {
        Session (double sampleRate, int blockSize, int channels, double hostTempo,
                 const std::vector<std::pair<std::string, float>>& settings, juce::int64 seed = 2024);

        // Processes the block of `input` starting at `start` and returns its
        // thread CPU time.
        double processBlockAt (const juce::AudioBuffer<float>& input, int start);
        // The same for a block of `length` samples, up to the prepared size.
        double processBlockAt (const juce::AudioBuffer<float>& input, int start, int length);

        struct PlayHead : juce::AudioPlayHead
        {
            double bpm = 100.0;
            juce::Optional<PositionInfo> getPosition() const override
            {
                PositionInfo info;
                info.setBpm (bpm);
                return info;
            }
        };

        double rate;
        int block, channels;
        PlayHead playHead;
        Velisto_v3AudioProcessor processor;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
    };

    void setParameter (Velisto_v3AudioProcessor& processor, const std::string& id, float plain);
}
