#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Look of the steppers: a value box on the left, two picture buttons on the
// right, an in-place editor that blends into the box.
class CustomSliderLAF : public juce::LookAndFeel_V4
{
public:
    // Three colours as six hex digits (red, green, blue), always opaque.
    CustomSliderLAF (const juce::String& outlineHex, const juce::String& fillHex, const juce::String& highlightHex);

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;

    juce::Label* createSliderTextBox (juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

    // Read by CustomSlider, which paints the stepper's body and frame.
    const juce::Colour outlineColour;
    const juce::Colour fillColour;
    const juce::Colour highlightColour;
};
