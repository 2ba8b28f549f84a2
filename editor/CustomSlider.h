#pragma once

#include "processor/ParameterTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The stepper: a slider in inc/dec-button style that paints its own body,
// frame and divider in the colours of its CustomSliderLAF. The keyboard
// reaches it as one control (see KeyboardStepping.h).
class CustomSlider : public juce::Slider
{
public:
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

    // The parameter it shows, for what screen readers say of its value.
    const ParameterEntry* entry = nullptr;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
};
