#include "editor/PercentText.h"

#include <cmath>

namespace
{
// The default floating-point rounding mode rounds halves to even.
juce::String percent (double hundredths)
{
    return juce::String ((long long) std::nearbyint (hundredths)) + "%";
}

// A text without a number reads as 0, like the framework's own conversion.
double numberIn (const juce::String& text)
{
    return text.trimCharactersAtEnd ("%").getDoubleValue();
}
}

juce::String fractionToPercentText (double value)
{
    return percent (value * 100.0);
}
double percentTextToFraction (const juce::String& text)
{
    return numberIn (text) / 100.0;
}

juce::String levelToPercentText (double value)
{
    return percent ((value + 1.0) * 50.0);
}
double percentTextToLevel (const juce::String& text)
{
    return numberIn (text) / 50.0 - 1.0;
}
