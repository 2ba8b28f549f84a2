/*
 * Draws each knob as an embedded picture rotated to the slider's position, and styles the value
 * text box beneath it. The layout is fixed whatever the slider's size: a 44-pixel knob area at the
 * origin and a 55 by 12 value box under it. drawRotarySlider scales the picture so that its width
 * fills those 44 pixels.
 */
#include "editor/CustomKnobLookAndFeel.h"

#include "editor/EmbeddedImages.h"
#include "editor/Fonts.h"

CustomKnobLookAndFeel::CustomKnobLookAndFeel (const char* knob, const char* pressed, juce::Colour valueTextColour)
    : knobPicture (knob), pressedPicture (pressed), textColour (valueTextColour)
{
}

void CustomKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                              float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // The held picture is shown while the mouse button is down on this slider, so the knob keeps
    // that look for the whole drag.
    const auto picture = embeddedImageFor (g, slider.isMouseButtonDown (false) ? pressedPicture : knobPicture);
    // A picture drawn at twice the size is drawn at half its size.
    const float scale = picture.isValid() ? 44.0f / (float) picture.getWidth() : 1.0f;

    const float cx = (float) x + (float) width * 0.5f;
    const float cy = (float) y + (float) height * 0.5f;
    // The angle runs linearly from the start angle at position 0 to the end angle at position 1;
    // position 0.5 gives the midpoint of the two angles.
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    // The picture sits at the slider's origin and turns about the knob area's centre.
    g.drawImageTransformed (picture,
                            juce::AffineTransform::scale (scale).translated (-cx, -cy).rotated (angle).translated (cx, cy));
}

juce::Label* CustomKnobLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setJustificationType (juce::Justification::centredRight);
    label->setFont (valueFont());
    label->setColour (juce::Label::textColourId, textColour);
    // Transparent outlines, both at rest and while editing, leave the value text without a frame.
    label->setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
    label->setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0x00000000));
    return label;
}

juce::Slider::SliderLayout CustomKnobLookAndFeel::getSliderLayout (juce::Slider&)
{
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = { 0, 0, 44, 44 };
    // The value box starts 6 pixels in, directly below the 44-pixel knob area, and its right edge
    // is at 61.
    layout.textBoxBounds = { 6, 44, 55, 12 };
    return layout;
}
