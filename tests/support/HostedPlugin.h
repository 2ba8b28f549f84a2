#pragma once

#include "tests/support/TestSeed.h"
#include "tools/host/ExpectedParameters.h"
#include "tools/host/PluginHost.h"

// One instance of the built bundle, loaded through the VST3 host, with a play
// head, its sequencer seeded with the tests' seed.
struct HostedPlugin
{
    explicit HostedPlugin (double sampleRate = 44100.0, int blockSize = 512)
    {
        instance = PluginHost::load (PluginHost::builtBundlePath(), sampleRate, blockSize, error);
        if (instance != nullptr)
        {
            instance->setPlayHead (&playHead);
            if (! PluginHost::setSequencerSeed (*instance, testSeed()))
            {
                error = "the bundle takes no sequencer seed";
                instance = nullptr;
            }
        }
    }

    ~HostedPlugin()
    {
        if (instance != nullptr)
            instance->releaseResources();
    }

    bool isLoaded() const { return instance != nullptr; }

    juce::AudioProcessorParameter* parameter (const juce::String& name) const
    {
        return PluginHost::parameterNamed (*instance, name);
    }

    // Sets a parameter from its plain value (or choice text) the way a host's
    // text entry does; the wrapper converts it with the parameter's own range.
    void setPlain (const juce::String& name, const juce::String& value)
    {
        auto* p = parameter (name);
        jassert (p != nullptr);
        if (p != nullptr)
            p->setValueNotifyingHost (p->getValueForText (value));
    }
    void setPlain (const juce::String& name, float value) { setPlain (name, juce::String (value)); }

    // Every control set to a value off its default (ExpectedParameters'
    // otherValue), so that a restore that does nothing shows for each.
    void moveEveryControlOffItsDefault()
    {
        const auto& params = instance->getParameters();
        for (int i = 0; i < params.size() - 1; ++i)
        {
            // Every range is linear: the host's normalised value is the share of it.
            const auto& expected = expectedParameters[i];
            params[i]->setValueNotifyingHost ((expected.otherValue - expected.minimum) / (expected.maximum - expected.minimum));
        }
    }

    // The plain value a host shows for a parameter.
    double plain (const juce::String& name) const
    {
        auto* p = parameter (name);
        return p != nullptr ? p->getText (p->getValue(), 64).getDoubleValue() : std::nan ("");
    }

    // The value of a parameter as the plug-in itself saves it with the project:
    // read from the plug-in's own state blob inside the host's saved state. JUCE's
    // host does not mirror changes the plug-in makes on its audio thread into its
    // parameter objects, but they do reach the plug-in's saved state.
    double savedPlain (const juce::String& id) const
    {
        juce::MemoryBlock blob;
        if (! PluginHost::extractPluginState (*instance, blob))
            return std::nan ("");
        const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        auto* param = xml != nullptr ? xml->getChildByAttribute ("id", id) : nullptr;
        return param != nullptr ? param->getDoubleAttribute ("value") : std::nan ("");
    }

    // Prepares and runs the input through in blocks, as a host would; returns the output.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int blockSize, double sampleRate)
    {
        return PluginHost::render (*instance, input, blockSize, sampleRate, playHead);
    }

    PluginHost::FixedTempoPlayHead playHead;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};
