#pragma once

#include <juce_core/juce_core.h>

#include "processor/ParameterTable.h"

// A control's plain value from the text a musician types in a setting
// ("ID=VALUE" in presets and velisto-render's --set): a number in the
// control's range (a whole one for whole-number controls), or a choice by its
// text (any case) or its index. False, with a one-line error naming the
// control, for anything else.
bool plainValueOfText (const ParameterEntry& entry, const juce::String& text, float& plain, juce::String& error);
