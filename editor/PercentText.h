#pragma once

#include <juce_core/juce_core.h>

// Texts of the controls that show a fraction as a percentage.
// 0 ... 1 shown as 0% ... 100% (Chaos, Separation, Mix).
juce::String fractionToPercentText (double value);
double percentTextToFraction (const juce::String& text);

// -1 ... 1 shown as 0% ... 100%, 0 being 50% (Volume).
juce::String levelToPercentText (double value);
double percentTextToLevel (const juce::String& text);
