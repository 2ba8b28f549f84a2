/*
 * Styles the stepper as a value label on the left, two picture buttons on the right, and an
 * in-place text editor that keeps the label's look. The constructor maps three hex colours onto
 * the slider, label, text editor and caret colour ids, so stock drawing uses them too.
 * createSliderTextBox styles the label and hooks onEditorShow, so the editor opened for each edit
 * is restyled by styleEditorOf. getSliderLayout fixes the value box and the buttons at positions
 * that meet the divider CustomSlider paints.
 */
#include "editor/CustomSliderLAF.h"

#include "editor/EmbeddedImages.h"
#include "editor/Fonts.h"
#include "editor/OpaqueHexColour.h"

namespace
{
const juce::Colour transparent { 0x00000000 };
const juce::Colour black { 0xff000000 };

// Restyles the editor the label has just opened so that it looks like the label: transparent
// background and frames, black text, the value font, and centred text across the label's whole
// bounds. Does nothing when no editor is open.
void styleEditorOf (juce::Label& label, juce::Colour highlight)
{
    auto* editor = label.getCurrentTextEditor();
    if (editor == nullptr)
        return;

    editor->setFont (valueFont());
    // setFont affects only text typed from now on, so the text the editor opened with is given the
    // font here, and the colour below.
    editor->applyFontToAllText (valueFont());
    editor->setColour (juce::TextEditor::backgroundColourId, transparent);
    editor->setColour (juce::TextEditor::textColourId, black);
    editor->setColour (juce::TextEditor::outlineColourId, transparent);
    editor->setColour (juce::TextEditor::focusedOutlineColourId, transparent);
    editor->setColour (juce::TextEditor::highlightColourId, highlight);
    editor->setColour (juce::TextEditor::highlightedTextColourId, black);
    editor->applyColourToAllText (black);
    // The editor takes the label's full bounds, so its text sits where the label drew it.
    editor->setBounds (label.getLocalBounds());
    editor->setIndents (4, 0);
    editor->setJustification (juce::Justification::centred);
}
}

CustomSliderLAF::CustomSliderLAF (const juce::String& outlineHex, const juce::String& fillHex, const juce::String& highlightHex)
    : outlineColour (opaqueHexColour (outlineHex)), fillColour (opaqueHexColour (fillHex)),
      highlightColour (opaqueHexColour (highlightHex))
{
    setColour (juce::Slider::textBoxTextColourId, black);
    setColour (juce::Slider::textBoxBackgroundColourId, transparent);
    setColour (juce::Slider::textBoxOutlineColourId, transparent);
    setColour (juce::Slider::textBoxHighlightColourId, highlightColour);

    setColour (juce::Label::backgroundColourId, transparent);
    setColour (juce::Label::textColourId, black);
    setColour (juce::Label::outlineColourId, transparent);
    setColour (juce::Label::backgroundWhenEditingColourId, transparent);
    setColour (juce::Label::outlineWhenEditingColourId, transparent);

    setColour (juce::TextEditor::backgroundColourId, transparent);
    setColour (juce::TextEditor::textColourId, black);
    setColour (juce::TextEditor::highlightColourId, highlightColour);
    setColour (juce::TextEditor::highlightedTextColourId, black);
    setColour (juce::TextEditor::outlineColourId, transparent);
    setColour (juce::TextEditor::focusedOutlineColourId, transparent);
    setColour (juce::CaretComponent::caretColourId, outlineColour);
}

void CustomSliderLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                            bool shouldDrawButtonAsDown)
{
    // The button area is first filled with a fixed opaque colour, so that colour shows through any
    // transparent part of the picture.
    g.fillAll (juce::Colour::fromString ("ff111111"));

    // The slider names its increment button "+" and its decrement button "-".
    const bool isIncrement = button.getButtonText() == "+";
    // Any button whose text is not exactly "+" gets the down pictures.
    const char* picture = isIncrement ? (shouldDrawButtonAsDown ? "up-button-selected.png" : "up-button.png")
                                      : (shouldDrawButtonAsDown ? "down-button-selected.png" : "down-button.png");

    g.drawImage (embeddedImageFor (g, picture),
                 juce::Rectangle<float> (0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight()),
                 juce::RectanglePlacement::centred);
}

void CustomSliderLAF::drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool)
{
    // The pictures carry the arrows; the "+" and "-" texts stay hidden.
}

void CustomSliderLAF::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // While the label is being edited, the text editor shows the value; drawing the label as well
    // would show the text twice.
    if (label.isBeingEdited())
        return;

    g.setFont (valueFont());
    g.setColour (black);
    // The text is fitted into the label less 4 pixels on each side, on a single line; a minimum
    // horizontal scale of 0 leaves the default squash limit in place.
    g.drawFittedText (label.getText(), label.getLocalBounds().withTrimmedLeft (4).withTrimmedRight (4),
                      label.getJustificationType(), 1, 0.0f);
}

juce::Label* CustomSliderLAF::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);

    label->setFont (valueFont());
    label->setColour (juce::Label::outlineColourId, transparent);
    label->setColour (juce::Label::outlineWhenEditingColourId, transparent);
    label->setColour (juce::Label::backgroundColourId, transparent);
    label->setColour (juce::Label::backgroundWhenEditingColourId, transparent);
    label->setColour (juce::Label::textColourId, black);

    // Only a copy of the colour and the label pointer are captured, so the hook uses nothing of
    // the look and feel when it runs.
    const auto highlight = highlightColour;
    label->onEditorShow = [label, highlight] { styleEditorOf (*label, highlight); };
    return label;
}

juce::Slider::SliderLayout CustomSliderLAF::getSliderLayout (juce::Slider&)
{
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = { 40, 2, 24, 25 }; // the two buttons, one above the other
    // The value box spans x 2 to 40 and ends where CustomSlider paints its divider. The buttons
    // start at 40, 24 wide and 25 tall from y 2, inside the 29-high box and its two-pixel frame.
    layout.textBoxBounds = { 2, 2, 38, 25 };
    return layout;
}
