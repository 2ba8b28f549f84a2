/*
 * Paints the drop-down boxes and the item lists they open in three colours parsed once in the
 * constructor, with black text throughout. The constructor sets the JUCE colour ids so that stock
 * box and menu drawing agrees with the overridden draw calls. drawComboBox and
 * drawPopupMenuBackground paint the fill and a two-pixel frame straight from the stored colours.
 * Both font hooks return valueFont, so the box text and the list items match.
 */
#include "editor/CustomComboBoxLAF.h"

#include "editor/EmbeddedImages.h"
#include "editor/Fonts.h"
#include "editor/OpaqueHexColour.h"

namespace
{
const juce::Colour black { 0xff000000 };
}

CustomComboBoxLAF::CustomComboBoxLAF (const juce::String& outlineHex, const juce::String& fillHex,
                                      const juce::String& highlightHex)
    : outlineColour (opaqueHexColour (outlineHex)), fillColour (opaqueHexColour (fillHex)),
      highlightColour (opaqueHexColour (highlightHex))
{
    setColour (juce::ComboBox::backgroundColourId, fillColour);
    setColour (juce::ComboBox::outlineColourId, outlineColour);
    setColour (juce::ComboBox::textColourId, black);

    setColour (juce::PopupMenu::backgroundColourId, fillColour);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, highlightColour);
    setColour (juce::PopupMenu::textColourId, black);
    setColour (juce::PopupMenu::highlightedTextColourId, black);
}

void CustomComboBoxLAF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (fillColour);
    g.setColour (outlineColour);
    g.drawRect (0, 0, width, height, 2);
}

juce::Font CustomComboBoxLAF::getPopupMenuFont()
{
    return valueFont();
}

void CustomComboBoxLAF::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                                      juce::ComboBox&)
{
    g.setColour (fillColour);
    g.fillRect (0, 0, width, height);

    g.setColour (outlineColour);
    g.drawRect (0, 0, width, height, 2);
    // The divider is as tall as the boxes of the layout, whatever this box's height.
    g.drawRect (width - 24, 0, 2, 29, 1);

    // The arrow picture is placed in a 20 by 25 area right of the divider: for a box 150 wide it
    // spans x 128 to 148, just inside the two-pixel frame.
    g.drawImage (embeddedImageFor (g, isButtonDown ? "dropdown-button-selected.png" : "dropdown-button.png"),
                 juce::Rectangle<float> ((float) (width - 22), 2.0f, 20.0f, 25.0f), juce::RectanglePlacement::centred);
}

juce::Font CustomComboBoxLAF::getComboBoxFont (juce::ComboBox&)
{
    return valueFont();
}

void CustomComboBoxLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label is shifted 4 pixels in and made 24 narrower than the box, which keeps the text
    // left of the arrow area; its font and colour are set here as well.
    label.setBounds (4, 0, box.getWidth() - 24, box.getHeight());
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, black);
}
