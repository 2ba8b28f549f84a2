/*
 * Tracks which direct child control of a window should show the keyboard focus ring. It listens to
 * focus changes across the whole desktop and to mouse presses anywhere in the window, children
 * included. A focus change climbs to the window's direct child and marks it only if no mouse
 * button is down. Any press clears the mark. Each change repaints the old and new ring areas, and
 * the window's painting asks marked() and calls draw.
 */
#include "editor/KeyboardFocusMark.h"

KeyboardFocusMark::KeyboardFocusMark (juce::Component& windowToMark,
                                      std::function<bool (const juce::Component&)> isControlOfWindow)
    : window (windowToMark), isControl (std::move (isControlOfWindow))
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
    window.addMouseListener (this, true);
}

KeyboardFocusMark::~KeyboardFocusMark()
{
    window.removeMouseListener (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void KeyboardFocusMark::globalFocusChanged (juce::Component* focused)
{
    // The control that holds the focus, or holds the part of it that does
    // (a stepper's text box).
    juce::Component* control = focused;
    // The walk stops at the window's direct child. Focus outside the window climbs to the top,
    // reaches null and clears the mark.
    while (control != nullptr && control->getParentComponent() != &window)
        control = control->getParentComponent();
    const bool byKeyboard = ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
    mark (control != nullptr && isControl (*control) && byKeyboard ? control : nullptr);
}

void KeyboardFocusMark::mouseDown (const juce::MouseEvent&)
{
    mark (nullptr);
}

void KeyboardFocusMark::mark (juce::Component* control)
{
    if (control == markedControl.getComponent())
        return;
    if (auto* previous = markedControl.getComponent())
        window.repaint (previous->getBounds().expanded (4));
    markedControl = control;
    if (control != nullptr)
        window.repaint (control->getBounds().expanded (4));
}

void KeyboardFocusMark::draw (juce::Graphics& g, juce::Rectangle<int> controlBounds)
{
    const auto ring = controlBounds.toFloat().expanded (2.5f);
    g.setColour (juce::Colour (0xff1a1a1a));
    g.drawRoundedRectangle (ring, 4.0f, 3.0f);
    g.setColour (juce::Colour (0xfffff3b0));
    g.drawRoundedRectangle (ring, 4.0f, 1.5f);
}
