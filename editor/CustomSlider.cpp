/*
 * Paints the stepper's box beneath the stock slider drawing when its look is a CustomSliderLAF,
 * and hands keys to the shared keyboard stepping first.
 */
#include "editor/CustomSlider.h"

#include "editor/CustomSliderLAF.h"
#include "editor/KeyboardStepping.h"
#include "editor/SpokenSliderHandler.h"

std::unique_ptr<juce::AccessibilityHandler> CustomSlider::createAccessibilityHandler()
{
    return makeSpokenSliderHandler (*this, entry);
}

void CustomSlider::paint (juce::Graphics& g)
{
    // With any other look the body, frame and divider are left out, and only the stock slider
    // drawing runs.
    if (auto* look = dynamic_cast<CustomSliderLAF*> (&getLookAndFeel()))
    {
        g.setColour (look->fillColour);
        g.fillRect (getLocalBounds());
        g.setColour (look->outlineColour);
        g.drawRect (getLocalBounds(), 2);
        g.fillRect (40, 0, 2, 29); // divider between the value and the buttons
    }

    juce::Slider::paint (g);
}

bool CustomSlider::keyPressed (const juce::KeyPress& key)
{
    return stepFromKeyboard (*this, key) || juce::Slider::keyPressed (key);
}
