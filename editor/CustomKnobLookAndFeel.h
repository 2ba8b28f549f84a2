#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Look of the knobs: a picture turned to the value, with the value below it.
class CustomKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // The two pictures are PNG bytes: the knob at rest and the knob while held.
    CustomKnobLookAndFeel (const void* knobData, int knobSize, const void* pressedData, int pressedSize,
                           juce::Colour valueTextColour);

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

private:
    juce::Image knobImage;
    juce::Image knobImagePressed;
    juce::Colour textColour;
};
