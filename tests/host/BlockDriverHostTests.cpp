// The block driver through the built bundle: tempo follow and the output stage.
#include "tests/support/HostedPlugin.h"
#include "synth/LevelLaw.h"

#include <gtest/gtest.h>

namespace
{
// Runs count blocks of silent stereo audio with no MIDI through the hosted instance, so each block
// is a chance for the plug-in to read the play head's tempo.
void runBlocks (HostedPlugin& plugin, int count, int blockSize = 256)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < count; ++i)
    {
        // The instance writes its output into the same buffer, so clearing it keeps the last
        // block's output from becoming the next block's input.
        block.clear();
        plugin.instance->processBlock (block, midi);
    }
}

// Sets the rate and block size, then prepares at 44.1 kHz; the tests that drive blocks through
// runBlocks call this first.
void prepare (HostedPlugin& plugin, int blockSize = 256)
{
    plugin.instance->setRateAndBufferSizeDetails (44100.0, blockSize);
    plugin.instance->prepareToPlay (44100.0, blockSize);
}
}

TEST (TempoFollowThroughHost, HostTempoOverridesOnlyWhenItChanges)
{
    HostedPlugin plugin;
    ASSERT_TRUE (plugin.isLoaded()) << plugin.error;
    prepare (plugin);

    // An empty user tempo leaves the Tempo parameter untouched for that step, so only the host
    // tempo changes.
    struct Step { std::optional<double> hostTempo; std::optional<float> userTempo; double expected; };
    const Step steps[] = {
        { 120.0, {}, 120.0 },  // the first block takes the host tempo
        { 120.0, 90.0f, 90.0 }, // the user's change holds while the host tempo stays
        { 130.0, {}, 130.0 },  // a new host tempo overrides it
        { 0.0, {}, 130.0 },    // a tempo of 0 is ignored
        { 130.0, 77.0f, 77.0 },
        { -5.0, {}, 77.0 },    // so is a negative one
    };
    for (const auto& step : steps)
    {
        plugin.playHead.bpm = step.hostTempo;
        if (step.userTempo)
            plugin.setPlain ("Tempo", *step.userTempo);
        // Two blocks per step, then the saved Tempo is read; the steps run in order on one
        // instance, so each expected value depends on the steps before it.
        runBlocks (plugin, 2);
        EXPECT_NEAR (plugin.savedPlain ("Tempo"), step.expected, 1e-3)
            << "host " << step.hostTempo.value_or (-1) << " user " << step.userTempo.value_or (-1);
    }
}

TEST (TempoFollowThroughHost, WithoutHostTempoTheFirstBlockSetsOneHundred)
{
    HostedPlugin plugin;
    ASSERT_TRUE (plugin.isLoaded()) << plugin.error;
    // A Tempo of 150 set before preparing does not survive: with no host tempo the first block
    // sets 100.
    plugin.setPlain ("Tempo", 150.0f);
    plugin.playHead.bpm.reset();
    prepare (plugin);
    runBlocks (plugin, 1);
    EXPECT_NEAR (plugin.savedPlain ("Tempo"), 100.0, 1e-3);
}

TEST (TempoFollowThroughHost, StateRestoredBeforeTheFirstBlockKeepsItsTempoUntilTheHostChanges)
{
    // The donor only supplies a saved state holding Tempo 90; the restore happens before prepare
    // and before any block.
    HostedPlugin donor, plugin;
    ASSERT_TRUE (plugin.isLoaded()) << plugin.error;
    donor.setPlain ("Tempo", 90.0f);
    juce::MemoryBlock state;
    donor.instance->getStateInformation (state);
    plugin.instance->setStateInformation (state.getData(), (int) state.getSize());

    prepare (plugin);
    plugin.playHead.bpm = 120.0;
    // The host's 120 differs from the restored 90 yet does not override it over three blocks; only
    // the change to 125 below does.
    runBlocks (plugin, 3);
    EXPECT_NEAR (plugin.savedPlain ("Tempo"), 90.0, 1e-3);

    plugin.playHead.bpm = 125.0;
    runBlocks (plugin, 1);
    EXPECT_NEAR (plugin.savedPlain ("Tempo"), 125.0, 1e-3);
}

TEST (OutputStageThroughHost, MixZeroGivesTheInputTimesPregainTimesVolume)
{
    // A quiet input stays under the pitch gate, so no note ever starts.
    struct Case { float pregain, volume; };
    const Case cases[] = { { 0.0f, 0.0f }, { -0.5f, 0.5f }, { 0.3f, -0.2f }, { 1.0f, -0.75f }, { -1.0f, 1.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("pregain " + juce::String (c.pregain) + " volume " + juce::String (c.volume));
        HostedPlugin plugin;
        ASSERT_TRUE (plugin.isLoaded()) << plugin.error;
        plugin.setPlain ("Mix", 0.0f);
        plugin.setPlain ("Pregain", c.pregain);
        plugin.setPlain ("Volume", c.volume);

        const double rate = 44100.0;
        juce::AudioBuffer<float> input (2, 44100);
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            input.setSample (0, i, 0.001f * std::sin (0.07f * (float) i));
            input.setSample (1, i, -0.0007f * std::sin (0.011f * (float) i));
        }
        const auto output = plugin.render (input, 512, rate);

        const float g1 = levelToGain (c.pregain), g2 = levelToGain (c.volume);
        // The mixer ramps from its initial all-wet setting over its first 50 ms.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = (int) (0.06 * rate); i < input.getNumSamples(); i += 7)
            {
                const float expected = input.getSample (ch, i) * g1 * g2;
                // The tolerance scales with the expected value, so a sample expected to be exactly
                // zero must come out exactly zero; checking starts at 60 ms, past the 50 ms ramp,
                // and takes every seventh sample.
                ASSERT_NEAR (output.getSample (ch, i), expected, 1e-6f * std::abs (expected)) << "sample " << i;
            }
    }
}

TEST (OutputStageThroughHost, MixOneWithoutNotesIsSilentAndVolumeStillApplies)
{
    HostedPlugin plugin;
    ASSERT_TRUE (plugin.isLoaded()) << plugin.error;
    plugin.setPlain ("Mix", 1.0f);
    plugin.setPlain ("Volume", 0.5f);

    // Input of 0.002 amplitude on each channel, each with its own phase, over 8192 samples.
    juce::AudioBuffer<float> input (2, 8192);
    for (int i = 0; i < input.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            input.setSample (ch, i, 0.002f * std::sin (0.05f * (float) i + (float) ch));
    const auto output = plugin.render (input, 256, 44100.0);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (output.getMagnitude (ch, 0, output.getNumSamples()), 0.0f);
}
