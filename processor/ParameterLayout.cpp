#include "processor/ParameterLayout.h"
#include "processor/ParameterIds.h"

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// Every parameter's display name is its ID; version hint 0.
void addFloat (Layout& layout, const char* id, float start, float end, float interval, float defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 0 }, id, juce::NormalisableRange<float> (start, end, interval, 1.0f), defaultValue));
}

void addInt (Layout& layout, const char* id, int minimum, int maximum, int defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, 0 }, id, minimum, maximum, defaultValue));
}

void addChoice (Layout& layout, const char* id, const juce::StringArray& choices, int defaultIndex)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 0 }, id, choices, defaultIndex));
}
}

const juce::StringArray& feelChoices()
{
    static const juce::StringArray choices { "0.5x", "1x", "2x" };
    return choices;
}

const juce::StringArray& rootChoices()
{
    static const juce::StringArray choices { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B" };
    return choices;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    namespace id = ParameterIds;
    Layout layout;

    // A table, aligned by hand.
    // clang-format off
    addFloat  (layout, id::tempo, 1.0f, 999.0f, 1.0f, 100.0f);
    addChoice (layout, id::feel, feelChoices(), 1);
    addInt    (layout, id::timeSignatureTop, 1, 32, 4);
    addInt    (layout, id::timeSignatureBottom, 1, 32, 4);
    addInt    (layout, id::rudiment, 1, 19, 1);
    addInt    (layout, id::delay, 1, 32, 2);
    addInt    (layout, id::reps, 1, 32, 1);
    addChoice (layout, id::root, rootChoices(), 0);
    addInt    (layout, id::octave, 2, 8, 5);
    addInt    (layout, id::scale, 1, 16, 1);
    addFloat  (layout, id::chaos, 0.0f, 1.0f, 0.01f, 0.75f);
    addInt    (layout, id::range, -4, 4, 2);
    addInt    (layout, id::voices, 1, 5, 2);
    addInt    (layout, id::offset, 0, 31, 1);
    addFloat  (layout, id::attack, 0.01f, 1.0f, 0.01f, 0.01f);
    addFloat  (layout, id::decay, 0.01f, 1.0f, 0.01f, 0.1f);
    addFloat  (layout, id::sustain, 0.0f, 1.0f, 0.01f, 1.0f);
    addFloat  (layout, id::release, 0.01f, 5.0f, 0.01f, 0.8f);
    addFloat  (layout, id::pregain, -1.0f, 1.0f, 0.01f, 0.0f);
    addFloat  (layout, id::separation, 0.0f, 1.0f, 0.01f, 0.5f);
    addFloat  (layout, id::mix, 0.0f, 1.0f, 0.01f, 0.5f);
    addFloat  (layout, id::volume, -1.0f, 1.0f, 0.01f, 0.0f);
    // clang-format on

    return layout;
}
