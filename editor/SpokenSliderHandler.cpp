/*
 * Builds the accessibility handler for a slider. Its value interface reads and writes the slider
 * itself, so a screen reader sees the slider's live value, range and interval. A value it sets
 * goes through the same clamping and notification path as a change made in the window. The value
 * read aloud goes through spokenValue when a parameter entry is given.
 */
#include "editor/SpokenSliderHandler.h"
#include "editor/SpokenValue.h"

namespace
{
class SpokenSliderValue : public juce::AccessibilityValueInterface
{
public:
    SpokenSliderValue (juce::Slider& s, const ParameterEntry* e) : slider (s), entry (e) { }

    bool isReadOnly() const override { return ! slider.isEnabled(); }
    double getCurrentValue() const override { return slider.getValue(); }
    void setValue (double newValue) override
    {
        // Brackets the change in drag start and end notifications, so listeners that group drags
        // see exactly one gesture.
        const juce::Slider::ScopedDragNotification gesture (slider);
        // The value is clamped to the slider's range first. The synchronous notification reaches
        // listeners before the gesture closes.
        slider.setValue (juce::jlimit (slider.getMinimum(), slider.getMaximum(), newValue), juce::sendNotificationSync);
    }
    juce::String getCurrentValueAsString() const override
    {
        const auto shown = slider.getTextFromValue (slider.getValue());
        // With a null entry, the slider's own text is read unchanged.
        return entry != nullptr ? spokenValue (*entry, shown) : shown;
    }
    // Parsed text goes through setValue, so it is clamped and sent as a gesture too.
    void setValueAsString (const juce::String& text) override { setValue (slider.getValueFromText (text)); }
    AccessibleValueRange getRange() const override
    {
        return { { slider.getMinimum(), slider.getMaximum() }, slider.getInterval() };
    }

private:
    juce::Slider& slider;
    const ParameterEntry* entry;
};
}

std::unique_ptr<juce::AccessibilityHandler> makeSpokenSliderHandler (juce::Slider& slider, const ParameterEntry* entry)
{
    return std::make_unique<juce::AccessibilityHandler> (
        slider, juce::AccessibilityRole::slider, juce::AccessibilityActions {},
        juce::AccessibilityHandler::Interfaces { std::make_unique<SpokenSliderValue> (slider, entry) });
}
