#pragma once

#include "processor/ParameterTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A drop-down box that screen readers announce by its name (its title) with
// the chosen item as its value; the framework's own announces the chosen item
// as the name, so "Feel" would be read as "1x".
class NamedComboBox : public juce::ComboBox
{
public:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // The parameter it shows, for what screen readers say of its value.
    const ParameterEntry* entry = nullptr;
};
