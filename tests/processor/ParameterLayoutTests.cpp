/*
 * Checks the processor's parameter layout and its fixed answers to a host. Every parameter's ID,
 * name, range, default and kind is compared with a shared expected table, and the texts of two
 * choice parameters are checked. Plain values set through the normalised range must read back
 * snapped. The tests also check the identity, program and bus answers. Each test builds its own
 * processor, so no state carries from one test to the next.
 */
#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"
#include "tools/host/ExpectedParameters.h"
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>


TEST (ParameterLayout, FreshInstanceHasTheTwentyTwoParametersInOrderWithTheirRangesAndDefaults)
{
    Velisto_v3AudioProcessor processor;
    // The tree's processor gives the flat parameter list in host order, so index i must line up
    // with expectedParameters[i]; the size assertion keeps params[i] in range for the loop.
    const auto& params = processor.getParameters().processor.getParameters();
    ASSERT_EQ (params.size(), (int) std::size (expectedParameters));

    for (size_t i = 0; i < std::size (expectedParameters); ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);
        // A parameter that is not ranged has no ID or range to compare, so the assertion ends this
        // case instead of dereferencing null.
        auto* withId = dynamic_cast<juce::RangedAudioParameter*> (params[(int) i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), expected.id);
        // ParameterIds::all must list the IDs in the same order as the layout, since the processor
        // reads through those constants.
        EXPECT_STREQ (ParameterIds::all[i], expected.id);
        // The display name is the ID itself, even when up to 100 characters are allowed.
        EXPECT_EQ (withId->getName (100), expected.id);
        EXPECT_EQ (withId->getVersionHint(), 0);
        EXPECT_TRUE (withId->isAutomatable());
        EXPECT_TRUE (withId->getLabel().isEmpty());

        const auto& range = withId->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.minimum);
        EXPECT_FLOAT_EQ (range.end, expected.maximum);
        EXPECT_FLOAT_EQ (range.interval, expected.interval);
        // A skew of 1 keeps the range linear, so normalised and plain values are proportional.
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        EXPECT_FLOAT_EQ (processor.readParameter (expected.id), expected.defaultValue);
        // The default is stored normalised; converting it back must give the same plain default
        // that readParameter reports.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (withId->getDefaultValue()), expected.defaultValue);

        switch (expected.kind)
        {
            case ExpectedParameter::Float:  EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (withId), nullptr); break;
            case ExpectedParameter::Int:    EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (withId), nullptr); break;
            case ExpectedParameter::Choice: EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (withId), nullptr); break;
        }
    }
}

TEST (ParameterLayout, ChoiceParametersCarryTheirTexts)
{
    Velisto_v3AudioProcessor processor;
    auto& tree = processor.getParameters();

    auto* feel = dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter ("Feel"));
    ASSERT_NE (feel, nullptr);
    EXPECT_EQ (feel->choices, juce::StringArray ({ "0.5x", "1x", "2x" }));
    EXPECT_EQ (feel->getCurrentChoiceName(), "1x");

    auto* root = dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter ("Root"));
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->choices, juce::StringArray ({ "C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B" }));
    EXPECT_EQ (root->getCurrentChoiceName(), "C");
}

TEST (ParameterLayout, RawValuesArePlainAndIntegersSnapToWholeNumbers)
{
    Velisto_v3AudioProcessor processor;
    auto& tree = processor.getParameters();

    struct Case { const char* id; float plainSet; float expectedRaw; };
    // Expected raw values show the snapping and clamping: Tempo 120.4 lands on 120, Voices 9 is
    // held at 5, and Chaos 0.333 becomes 0.33.
    const Case cases[] = {
        { "Tempo", 120.4f, 120.0f },
        { "Feel", 2.0f, 2.0f },
        { "Root", 3.0f, 3.0f },
        { "Range", -3.0f, -3.0f },
        { "Offset", 0.0f, 0.0f },
        { "Voices", 9.0f, 5.0f },
        { "Chaos", 0.333f, 0.33f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* p = tree.getParameter (c.id);
        // The host sets normalised values, so the plain value goes through convertTo0to1 first,
        // and the parameter then applies its own step.
        p->setValueNotifyingHost (p->convertTo0to1 (c.plainSet));
        EXPECT_NEAR (processor.readParameter (c.id), c.expectedRaw, 1e-5f);
        // The processor's own reads go through the ID constants.
        const auto* constant = std::find_if (std::begin (ParameterIds::all), std::end (ParameterIds::all),
                                             [&] (const char* id) { return juce::String (id) == c.id; });
        // Without this assertion a missing constant would make the next line dereference the end
        // iterator.
        ASSERT_NE (constant, std::end (ParameterIds::all));
        EXPECT_NEAR (processor.readParameter (*constant), c.expectedRaw, 1e-5f);
    }
}

TEST (ProcessorAnswers, IdentityProgramsAndMidi)
{
    Velisto_v3AudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Velisto");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    processor.changeProgramName (0, "renamed");
    // With only one program, switching to index 3 leaves the current program at 0, and the rename
    // before it leaves the name empty.
    processor.setCurrentProgram (3);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
}

TEST (ProcessorAnswers, BusLayoutCheck)
{
    Velisto_v3AudioProcessor processor;
    using Set = juce::AudioChannelSet;
    auto cases = PluginHost::layoutCases();
    // Beyond the host's own cases, a disabled input and a quadraphonic pair must both be refused.
    cases.push_back ({ Set::disabled(), Set::stereo(), false });
    cases.push_back ({ Set::quadraphonic(), Set::quadraphonic(), false });
    for (const auto& c : cases)
    {
        EXPECT_EQ (processor.checkBusesLayoutSupported (PluginHost::layoutOf (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    // A fresh instance starts with two input and two output channels.
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
}
