/*
 * Maps arrow, page, Home and End keys to a target value and sets it clamped to the slider's range,
 * wrapped in one drag gesture.
 */
#include "editor/KeyboardStepping.h"

bool stepFromKeyboard (juce::Slider& slider, const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    // A slider with no interval steps by a hundredth of its range. For example, a range of 0 ... 1
    // steps by 0.01 per arrow and by 0.1 per page.
    const double interval
        = slider.getInterval() > 0.0 ? slider.getInterval() : (slider.getMaximum() - slider.getMinimum()) / 100.0;
    const double value = slider.getValue();
    double target = value;
    if (key == juce::KeyPress::upKey || key == juce::KeyPress::rightKey)
        target = value + interval;
    else if (key == juce::KeyPress::downKey || key == juce::KeyPress::leftKey)
        target = value - interval;
    else if (key == juce::KeyPress::pageUpKey)
        target = value + 10.0 * interval;
    else if (key == juce::KeyPress::pageDownKey)
        target = value - 10.0 * interval;
    else if (key == juce::KeyPress::homeKey)
        target = slider.getMinimum();
    else if (key == juce::KeyPress::endKey)
        target = slider.getMaximum();
    else
        return false;

    // The gesture begins here and ends when this object leaves scope, after setValue has notified
    // listeners synchronously.
    const juce::Slider::ScopedDragNotification gesture (slider);
    slider.setValue (juce::jlimit (slider.getMinimum(), slider.getMaximum(), target), juce::sendNotificationSync);
    return true;
}
