/*
 * Drives the knob by relative pointer movement. mouseDown records the press position and the
 * value, mouseDrag adds each movement to a running amount and moves the pointer back to the press
 * position, and mouseUp restores the cursor. Keyboard steps and screen-reader text come from
 * helpers the steppers share.
 */
#include "editor/CustomKnob.h"
#include "editor/KeyboardStepping.h"
#include "editor/SpokenSliderHandler.h"

std::unique_ptr<juce::AccessibilityHandler> CustomKnob::createAccessibilityHandler()
{
    return makeSpokenSliderHandler (*this, entry);
}

namespace
{
constexpr float rangePerPixel = 0.003f;
}

void CustomKnob::mouseDown (const juce::MouseEvent& event)
{
    // The slider's own press handling opens the host gesture that mouseUp closes.
    juce::Slider::mouseDown (event);

    dragStartPosition = event.getScreenPosition().toFloat();
    lastDragPosition = dragStartPosition;
    valueAtDragStart = getValue();
    dragAmount = 0.0;
    setMouseCursor (juce::MouseCursor::NoCursor);
}

void CustomKnob::mouseDrag (const juce::MouseEvent& event)
{
    const auto position = event.getScreenPosition().toFloat();
    const float dx = position.x - lastDragPosition.x;
    const float dy = position.y - lastDragPosition.y;

    // The pointer is put back to the press position below, so the next
    // movement is measured from there.
    lastDragPosition = dragStartPosition;

    // Moving right (positive dx) and moving up (negative dy) both raise the amount. At 0.003 per
    // pixel, 333 pixels cover the whole range, so a 100-pixel drag to the right adds 0.3 of the
    // range.
    dragAmount += (double) ((dx - dy) * rangePerPixel);

    const double minimum = getMinimum();
    const double maximum = getMaximum();
    // The start value plus the fraction of the range moved, then clamped: on a 0 to 10 range,
    // starting at 4 with dragAmount 0.3 gives 7. dragAmount itself is not clamped, so movement
    // past a limit has to be undone before the value leaves that limit.
    const double value = juce::jlimit (minimum, maximum, (maximum - minimum) * dragAmount + valueAtDragStart);
    setValue (value, juce::sendNotificationAsync);

    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (dragStartPosition);
}

void CustomKnob::mouseUp (const juce::MouseEvent& event)
{
    juce::Slider::mouseUp (event);
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

bool CustomKnob::keyPressed (const juce::KeyPress& key)
{
    // Keyboard stepping gets the key first; the slider's own handling runs only when
    // stepFromKeyboard returns false.
    return stepFromKeyboard (*this, key) || juce::Slider::keyPressed (key);
}
