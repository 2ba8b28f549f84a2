#pragma once

#include "tools/host/PluginHost.h"

// One instance of the built bundle, loaded through the VST3 host, with a play head.
struct HostedPlugin
{
    explicit HostedPlugin (double sampleRate = 44100.0, int blockSize = 512)
    {
        instance = PluginHost::load (PluginHost::builtBundlePath(), sampleRate, blockSize, error);
        if (instance != nullptr)
            instance->setPlayHead (&playHead);
    }

    ~HostedPlugin()
    {
        if (instance != nullptr)
            instance->releaseResources();
    }

    bool isLoaded() const { return instance != nullptr; }

    // Prepares and runs the input through in blocks, as a host would; returns the output.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int blockSize, double sampleRate)
    {
        const int channels = input.getNumChannels();
        juce::AudioProcessor::BusesLayout layout;
        const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        instance->setBusesLayout (layout);
        instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
        instance->prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> output (channels, input.getNumSamples());
        juce::AudioBuffer<float> block (channels, blockSize);
        juce::MidiBuffer midi;
        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            const int n = std::min (blockSize, input.getNumSamples() - start);
            block.setSize (channels, n, false, false, true);
            for (int ch = 0; ch < channels; ++ch)
                block.copyFrom (ch, 0, input, ch, start, n);
            playHead.samplePosition = start;
            instance->processBlock (block, midi);
            for (int ch = 0; ch < channels; ++ch)
                output.copyFrom (ch, start, block, ch, 0, n);
            midi.clear();
        }
        return output;
    }

    PluginHost::FixedTempoPlayHead playHead;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};
