#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Look of the knobs: a picture turned to the value, with the value below it.
class CustomKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // The two embedded pictures, by file name: the knob at rest and the knob while held.
    CustomKnobLookAndFeel (const char* knobPicture, const char* pressedPicture, juce::Colour valueTextColour);

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

private:
    const char* knobPicture;
    const char* pressedPicture;
    juce::Colour textColour;
};
