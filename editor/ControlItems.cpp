#include "editor/ControlItems.h"

#include "processor/ParameterLayout.h"
#include "sequencer/Tables.h"

namespace
{
template <size_t size> juce::StringArray toStringArray (const std::array<const char*, size>& texts)
{
    juce::StringArray items;
    for (const char* text : texts)
        items.add (text);
    return items;
}
}

// The choice parameters and the sequencer's tables own these texts; the boxes
// list exactly the same ones.
const juce::StringArray& feelItems()
{
    return feelChoices();
}
const juce::StringArray& rootItems()
{
    return rootChoices();
}

const juce::StringArray& rudimentItems()
{
    static const juce::StringArray items = toStringArray (rudimentNames);
    return items;
}

const juce::StringArray& scaleItems()
{
    static const juce::StringArray items = toStringArray (scaleNames);
    return items;
}
