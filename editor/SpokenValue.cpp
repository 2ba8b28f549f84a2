#include "editor/SpokenValue.h"

#include <cstring>

juce::String spokenValue (const ParameterEntry& entry, const juce::String& shownText)
{
    const auto shown = shownText.trim();
    if (std::strcmp (entry.id, ParameterIds::feel) == 0)
    {
        if (shown == "0.5x")
            return "half time";
        if (shown == "1x")
            return "normal time";
        if (shown == "2x")
            return "double time";
        return shown;
    }

    const juce::String unit (entry.unit);
    if (unit.isEmpty() || shown.isEmpty() || shown.endsWith (unit))
        return shown;
    // A unit that is a word (beats, cycles, octaves, steps) is said in the
    // singular for one of it; a symbol (s, bpm) stays as it is.
    const bool oneOfIt = shown.getDoubleValue() == 1.0 || shown.getDoubleValue() == -1.0;
    if (oneOfIt && unit.length() > 3 && unit.endsWithChar ('s'))
        return shown + " " + unit.dropLastCharacters (1);
    return shown + " " + unit;
}
