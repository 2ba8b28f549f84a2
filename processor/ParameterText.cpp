/*
 * Parses one typed value for a single parameter entry. A choice is matched first by its text in
 * any case, then by a plain digit index. Any other kind must be numeric, lie inside the entry's
 * minimum and maximum, and be whole for Int entries. Each failure fills error with a message that
 * names the ID.
 */
#include "processor/ParameterText.h"

#include <cmath>

bool plainValueOfText (const ParameterEntry& entry, const juce::String& text, float& plain, juce::String& error)
{
    const juce::String id = entry.id;
    if (entry.kind == ParameterEntry::Kind::Choice)
    {
        for (int i = 0; i < entry.choiceCount; ++i)
            if (text.equalsIgnoreCase (entry.choices[i]))
            {
                plain = (float) i;
                return true;
            }
        // Digits only, so "2" picks Feel's "2x", while "3" or "-1" fall through to the error.
        if (text.isNotEmpty() && text.containsOnly ("0123456789") && text.getIntValue() < entry.choiceCount)
        {
            plain = (float) text.getIntValue();
            return true;
        }
        juce::StringArray choices;
        for (int i = 0; i < entry.choiceCount; ++i)
            choices.add (entry.choices[i]);
        error = id + " has no choice \"" + text + "\" (choices: " + choices.joinIntoString (", ") + ", or their index 0 ... "
            + juce::String (entry.choiceCount - 1) + ")";
        return false;
    }

    // getDoubleValue gives 0 for text it cannot read, so a zero counts only when the text is
    // zero-like, such as "0" or "-0.0"; "e" alone is refused.
    const bool numeric = text.isNotEmpty() && text.containsOnly ("0123456789.-+eE")
        && (text.getDoubleValue() != 0.0 || text.containsOnly ("0.-+"));
    if (! numeric)
    {
        error = id + " takes a number, not \"" + text + "\"";
        return false;
    }
    const double value = text.getDoubleValue();
    if (value < entry.minimum || value > entry.maximum)
    {
        error = id + "=" + text + " is out of range (" + juce::String (entry.minimum) + " ... " + juce::String (entry.maximum)
            + ")";
        return false;
    }
    // "2.5" for Voices passes the range check but fails here.
    if (entry.kind == ParameterEntry::Kind::Int && value != std::floor (value))
    {
        error = id + " takes a whole number, not \"" + text + "\"";
        return false;
    }
    plain = (float) value;
    return true;
}
