#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Look of the drop-down boxes and of the item lists they open.
class CustomComboBoxLAF : public juce::LookAndFeel_V4
{
public:
    // Three colours as six hex digits (red, green, blue), always opaque.
    CustomComboBoxLAF (const juce::String& outlineHex, const juce::String& fillHex, const juce::String& highlightHex);

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

    const juce::Colour outlineColour;
    const juce::Colour fillColour;
    const juce::Colour highlightColour;
};
