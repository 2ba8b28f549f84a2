/*
 * Builds a processor for tests and drives it the way a host would. The constructor lays out the
 * buses and attaches the play head at 100 bpm. It then prepares the processor at the given rate
 * and block size and seeds the sequencer. run feeds an input through processBlock in block-sized
 * slices and collects the output.
 */
#pragma once

#include "processor/PluginProcessor.h"
#include "tests/support/TestPlayHead.h"
#include "tests/support/TestSeed.h"
#include "tools/host/BusLayouts.h"

// The processor driven directly, block by block, as a host would drive it,
// its sequencer seeded with the tests' seed.
struct DirectProcessor
{
    explicit DirectProcessor (double rate = 44100.0, int blockSize = 512, int channels = 2)
        : sampleRate (rate), block (blockSize), numChannels (channels)
    {
        processor.setBusesLayout (PluginHost::layoutFor (channels));
        processor.setPlayHead (&playHead);
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
        processor.getEngine().setSequencerSeed (testSeed());
    }

    void set (const char* id, float plainValue)
    {
        auto* p = processor.getParameters().getParameter (id);
        // Takes a plain value in the parameter's own range and converts it to the 0 to 1 value the
        // host is notified with.
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    // Runs the input through; calls after (startSample) after every block.
    template <typename AfterBlock>
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input, AfterBlock&& after)
    {
        juce::AudioBuffer<float> output (numChannels, input.getNumSamples());
        juce::AudioBuffer<float> buffer (numChannels, block);
        juce::MidiBuffer midi;
        for (int start = 0; start < input.getNumSamples(); start += block)
        {
            const int n = std::min (block, input.getNumSamples() - start);
            // The last slice can be shorter: 1000 samples at block 512 run as 512 then 488, with
            // after(0) and after(512). The final argument keeps the buffer's allocation when it
            // shrinks.
            buffer.setSize (numChannels, n, false, false, true);
            for (int ch = 0; ch < numChannels; ++ch)
                buffer.copyFrom (ch, 0, input, std::min (ch, input.getNumChannels() - 1), start, n);
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < numChannels; ++ch)
                output.copyFrom (ch, start, buffer, ch, 0, n);
            after (start);
        }
        return output;
    }

    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input)
    {
        return run (input, [] (int) {});
    }

    double sampleRate;
    int block, numChannels;
    TestPlayHead playHead { 100.0 };
    Velisto_v3AudioProcessor processor;
};
