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

namespace
{
juce::StringArray textsOf (const ParameterSpec& spec)
{
    juce::StringArray texts;
    for (int i = 0; i < spec.choiceCount; ++i)
        texts.add (spec.choices[i]);
    return texts;
}
}

const juce::StringArray& feelChoices()
{
    static const juce::StringArray choices = textsOf (ParameterIds::spec (ParameterIds::feel));
    return choices;
}

const juce::StringArray& rootChoices()
{
    static const juce::StringArray choices = textsOf (ParameterIds::spec (ParameterIds::root));
    return choices;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Layout layout;
    for (const auto& spec : parameterTable)
    {
        switch (spec.kind)
        {
            case ParameterSpec::Kind::Float:
                addFloat (layout, spec.id, spec.minimum, spec.maximum, spec.step, spec.defaultValue);
                break;
            case ParameterSpec::Kind::Int:
                addInt (layout, spec.id, (int) spec.minimum, (int) spec.maximum, (int) spec.defaultValue);
                break;
            case ParameterSpec::Kind::Choice: addChoice (layout, spec.id, textsOf (spec), (int) spec.defaultValue); break;
        }
    }
    return layout;
}
