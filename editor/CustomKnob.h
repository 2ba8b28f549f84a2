#pragma once

#include "processor/ParameterTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The knob: dragging right or up raises it, left or down lowers it, about
// 333 pixels for the whole range. The pointer is hidden and put back where the
// press happened after every movement, so a drag never runs into the screen
// edge and has no end stop other than the value limits.
class CustomKnob : public juce::Slider
{
public:
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override; // see KeyboardStepping.h

    // The parameter it shows, for what screen readers say of its value.
    const ParameterEntry* entry = nullptr;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    juce::Point<float> dragStartPosition;
    juce::Point<float> lastDragPosition;
    double valueAtDragStart = 0.0;
    double dragAmount = 0.0; // movement since the press, in fractions of the range
};
