#pragma once

#include "processor/ParameterTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What screen readers meet for a stepper or a knob: a slider named by its
// title, with its description, whose value they read with its unit (see
// SpokenValue.h) and set within its range and interval; a value set this way
// reaches the host as one whole gesture, as a change from the keyboard does.
std::unique_ptr<juce::AccessibilityHandler> makeSpokenSliderHandler (juce::Slider& slider, const ParameterEntry* entry);
