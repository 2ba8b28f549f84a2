// What a DAW sees: the built bundle loaded through JUCE's VST3 hosting.
#include "tests/support/HostedPlugin.h"
#include "tools/host/ExpectedParameters.h"
#include "tools/host/PluginHost.h"
#include "tools/host/Signals.h"

#include <gtest/gtest.h>

TEST (HostedBundle, ScanListsOneEffectFromOrrinhall)
{
    juce::PluginDescription d;
    juce::String error;
    ASSERT_TRUE (PluginHost::describe (PluginHost::builtBundlePath(), d, error)) << error;

    EXPECT_EQ (d.name, "Velisto");
    EXPECT_EQ (d.descriptiveName, "Velisto");
    EXPECT_EQ (d.manufacturerName, "Orrinhall");
    EXPECT_EQ (d.version, VELISTO_VERSION);
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.category, "Fx");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);

}

TEST (HostedBundle, ExposesTwentyTwoParametersThenBypassWithDefaults)
{
    HostedPlugin plugin;
    ASSERT_TRUE (plugin.isLoaded()) << plugin.error;

    const auto& params = plugin.instance->getParameters();
    ASSERT_EQ (params.size(), (int) std::size (expectedParameters) + 1);
    EXPECT_EQ (params.getLast()->getName (100), "Bypass");
    for (int i = 0; i < params.size() - 1; ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (params[i]->getName (100), expected.id);
        // The wrapper formats numbers with its own precision; compare numbers as numbers.
        const juce::String shown = params[i]->getText (params[i]->getValue(), 100);
        const juce::String wanted = expected.defaultText;
        if (wanted.containsOnly ("0123456789.-"))
            EXPECT_NEAR (shown.getDoubleValue(), wanted.getDoubleValue(), 1e-6) << shown;
        else
            EXPECT_EQ (shown, wanted);
    }
    EXPECT_EQ (plugin.instance->getBypassParameter(), params.getLast());
}

TEST (HostedBundle, AcceptsMatchingMonoOrStereoLayoutsOnly)
{
    HostedPlugin plugin;
    ASSERT_TRUE (plugin.isLoaded()) << plugin.error;
    auto& instance = *plugin.instance;

    EXPECT_EQ (instance.getBusCount (true), 1);
    EXPECT_EQ (instance.getBusCount (false), 1);
    EXPECT_FALSE (instance.acceptsMidi());
    EXPECT_FALSE (instance.producesMidi());

    for (const auto& c : PluginHost::layoutCases())
    {
        EXPECT_EQ (instance.checkBusesLayoutSupported (PluginHost::layoutOf (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (HostedBundle, AudioPassesThroughAtDefaultSettings)
{
    HostedPlugin plugin;
    ASSERT_TRUE (plugin.isLoaded()) << plugin.error;

    // A quiet tone under the pitch gate: the melody never starts, so at Mix 0.5 the
    // output is the input once the mixer's 50 ms start-up ramp has passed.
    const double rate = 44100.0;
    const int block = 512;
    juce::AudioBuffer<float> input (2, block * 40);
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        input.setSample (0, i, 0.005f * std::sin (0.05f * (float) i));
        input.setSample (1, i, 0.004f * std::cos (0.03f * (float) i));
    }
    const auto output = plugin.render (input, block, rate);

    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = (int) (rate * 0.06); i < input.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (output.getSample (ch, i) - input.getSample (ch, i)));
    EXPECT_LT (worst, 1e-6f);
}

// The host's Bypass: the track goes through untouched, sample for sample, in
// both layouts, even a sung phrase the plug-in would otherwise answer.
TEST (HostedBundle, BypassPassesTheInputThroughUnchanged)
{
    const double rate = 44100.0;
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels == 1 ? "mono" : "stereo");
        HostedPlugin plugin (rate);
        ASSERT_TRUE (plugin.isLoaded()) << plugin.error;
        auto* bypass = plugin.instance->getBypassParameter();
        ASSERT_NE (bypass, nullptr);
        bypass->setValueNotifyingHost (1.0f);

        const auto input = Signals::demoPhrase (rate, channels);
        const auto output = plugin.render (input, 512, rate);
        ASSERT_EQ (output.getNumChannels(), channels);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << ", sample " << i;

        // And not bypassed, the same phrase is answered: the test above would
        // notice a plug-in that left everything alone.
        bypass->setValueNotifyingHost (0.0f);
        const auto answered = plugin.render (input, 512, rate);
        float difference = 0.0f;
        for (int i = 0; i < input.getNumSamples(); ++i)
            difference = std::max (difference, std::abs (answered.getSample (0, i) - input.getSample (0, i)));
        EXPECT_GT (difference, 0.01f);
    }
}

TEST (HostedBundle, StateSavedFromOneInstanceRestoresIntoAnother)
{
    HostedPlugin source, destination;
    ASSERT_TRUE (source.isLoaded()) << source.error;
    ASSERT_TRUE (destination.isLoaded()) << destination.error;

    // Every control moved off its default (as the destination still has it),
    // so that a restore that did nothing shows for every one of them.
    source.moveEveryControlOffItsDefault();
    const auto& params = source.instance->getParameters();
    for (int i = 0; i < params.size() - 1; ++i)
        ASSERT_NE (params[i]->getText (params[i]->getValue(), 64), params[i]->getText (params[i]->getDefaultValue(), 64))
            << params[i]->getName (64);

    juce::MemoryBlock state;
    source.instance->getStateInformation (state);
    destination.instance->setStateInformation (state.getData(), (int) state.getSize());

    const auto& restored = destination.instance->getParameters();
    for (int i = 0; i < params.size() - 1; ++i)
        EXPECT_EQ (restored[i]->getText (restored[i]->getValue(), 64), params[i]->getText (params[i]->getValue(), 64))
            << params[i]->getName (64);
}
