/*
 * Builds the host-facing parameter layout by walking parameterTable in order and turning each
 * entry into a JUCE float, int or choice parameter, so the table alone decides IDs, ranges,
 * defaults and order. textsOf turns an entry's C-string choices into a StringArray. feelChoices
 * and rootChoices cache those texts for the two choice parameters in function-local statics built
 * on the first call.
 */
#include "processor/ParameterLayout.h"
#include "processor/ParameterIds.h"

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// Every parameter's display name is its ID; version hint 0.
void addFloat (Layout& layout, const char* id, float start, float end, float interval, float defaultValue)
{
    // A skew of 1.0 keeps the range linear, and the interval snaps values to the entry's step,
    // e.g. 0.01 for Chaos.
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

namespace
{
juce::StringArray textsOf (const ParameterEntry& entry)
{
    juce::StringArray texts;
    for (int i = 0; i < entry.choiceCount; ++i)
        texts.add (entry.choices[i]);
    return texts;
}
}

const juce::StringArray& feelChoices()
{
    static const juce::StringArray choices = textsOf (ParameterIds::entry (ParameterIds::feel));
    return choices;
}

const juce::StringArray& rootChoices()
{
    static const juce::StringArray choices = textsOf (ParameterIds::entry (ParameterIds::root));
    return choices;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Layout layout;
    for (const auto& entry : parameterTable)
    {
        switch (entry.kind)
        {
            case ParameterEntry::Kind::Float:
                addFloat (layout, entry.id, entry.minimum, entry.maximum, entry.step, entry.defaultValue);
                break;
            case ParameterEntry::Kind::Int:
                // Int entries keep whole numbers as floats, so these casts are exact, e.g. Range
                // -4 to 4 with default 2.
                addInt (layout, entry.id, (int) entry.minimum, (int) entry.maximum, (int) entry.defaultValue);
                break;
            // A choice's default is an index: Feel's 1 selects "1x".
            case ParameterEntry::Kind::Choice: addChoice (layout, entry.id, textsOf (entry), (int) entry.defaultValue); break;
        }
    }
    return layout;
}
