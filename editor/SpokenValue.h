#pragma once

#include "processor/ParameterTable.h"

#include <juce_core/juce_core.h>

// What a screen reader says for a control's value: the text the window shows,
// with the control's unit where the text has none ("100 bpm", "0.30 s",
// "4 beats", "1 beat", "2 octaves"), and for Feel what its factor means
// ("double time" for 2x). The window's own text stays as it is.
juce::String spokenValue (const ParameterEntry& entry, const juce::String& shownText);
