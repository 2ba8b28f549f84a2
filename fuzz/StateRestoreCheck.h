#pragma once

#include "processor/PluginProcessor.h"
#include "tools/host/Signals.h"

#include <cmath>

// What must hold after any bytes went into the processor's state restore: each
// parameter a finite plain value inside its range, and the audio path turning
// a sung tone into finite samples. Shared by the fuzzer and by the test that
// replays its corpus in the plain test run.
class StateRestoreCheck
{
public:
    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 256;
    static constexpr int numBlocks = 16;

    StateRestoreCheck()
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.getStateInformation (defaultState);
    }

    // Restores `data` into the processor, from the same state every time (so
    // that a failure reproduces from its input alone), and checks it. Returns
    // what went wrong, or nothing.
    juce::String restoreAndCheck (const void* data, int size)
    {
        processor.setStateInformation (defaultState.getData(), (int) defaultState.getSize());
        processor.prepareToPlay (sampleRate, blockSize);
        processor.setStateInformation (data, size);
        auto error = checkParameters();
        if (error.isEmpty())
            error = checkAudioPath();
        if (error.isEmpty())
            error = checkParameters();
        return error;
    }

private:
    juce::String checkParameters()
    {
        auto& tree = processor.getParameters();
        for (auto* parameter : static_cast<juce::AudioProcessor&> (processor).getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            if (ranged == nullptr)
                return "a parameter without a range";
            const auto* raw = tree.getRawParameterValue (ranged->paramID);
            if (raw == nullptr)
                return "no raw value for " + ranged->paramID;
            const float plain = raw->load();
            const auto& range = ranged->getNormalisableRange();
            if (! std::isfinite (plain) || plain < range.start || plain > range.end)
                return ranged->paramID + " holds " + juce::String (plain) + " outside [" + juce::String (range.start)
                     + ", " + juce::String (range.end) + "]";
            const float normalised = ranged->getValue();
            if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
                return ranged->paramID + " has normalised value " + juce::String (normalised);
        }
        return {};
    }

    juce::String checkAudioPath()
    {
        for (int block = 0; block < numBlocks; ++block)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.copyFrom (ch, 0, tone, ch, block * blockSize, blockSize);
            midi.clear();
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        return "sample " + juce::String (block * blockSize + i) + " of channel " + juce::String (ch) + " is "
                             + juce::String (buffer.getSample (ch, i));
        }
        return {};
    }

    Velisto_v3AudioProcessor processor;
    juce::MemoryBlock defaultState;
    const juce::AudioBuffer<float> tone = Signals::harmonicTone (220.0, (double) (blockSize * numBlocks) / sampleRate,
                                                                 sampleRate, 2);
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};
