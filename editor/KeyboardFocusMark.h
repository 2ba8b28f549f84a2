#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The keyboard's focus mark: which control shows it. A control that takes the
// keyboard focus without a mouse button down (Tab, Shift+Tab, the host giving
// the window the keyboard) is marked; a click anywhere in the window takes the
// mark away, so that mouse users never see it. The window draws the mark over
// its children.
class KeyboardFocusMark : private juce::FocusChangeListener, private juce::MouseListener
{
public:
    // isControl says whether a direct child of the window is one of its controls.
    KeyboardFocusMark (juce::Component& window, std::function<bool (const juce::Component&)> isControl);
    ~KeyboardFocusMark() override;

    // The marked control, or nullptr.
    juce::Component* marked() const noexcept { return markedControl.getComponent(); }

    // Draws the mark around a control's bounds: a light ring inside a dark one,
    // seen on every section's colours.
    static void draw (juce::Graphics& g, juce::Rectangle<int> controlBounds);

private:
    void globalFocusChanged (juce::Component* focused) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mark (juce::Component* control);

    juce::Component& window;
    std::function<bool (const juce::Component&)> isControl;
    juce::Component::SafePointer<juce::Component> markedControl;
};
