#include "editor/PluginEditor.h"

#include "editor/ControlItems.h"
#include "editor/EmbeddedImages.h"
#include "editor/Fonts.h"
#include "editor/PercentText.h"
#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"

namespace
{
const juce::Colour captionBlack { 0xff000000 };
const juce::Colour captionLight = juce::Colour::fromString ("ffeeeeee");
const juce::Colour frameStripColour = juce::Colour::fromString ("ee426B97");

void showAsFractionPercent (juce::Slider& slider)
{
    slider.textFromValueFunction = [] (double value) { return fractionToPercentText (value); };
    slider.valueFromTextFunction = [] (const juce::String& text) { return percentTextToFraction (text); };
    slider.updateText();
}

void showAsLevelPercent (juce::Slider& slider)
{
    slider.textFromValueFunction = [] (double value) { return levelToPercentText (value); };
    slider.valueFromTextFunction = [] (const juce::String& text) { return percentTextToLevel (text); };
    slider.updateText();
}
}

Velisto_v3AudioProcessorEditor::Velisto_v3AudioProcessorEditor (Velisto_v3AudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit), audioProcessor (processorToEdit), viewers { { { processorToEdit, 0 },
                                                                                                  { processorToEdit, 1 },
                                                                                                  { processorToEdit, 2 },
                                                                                                  { processorToEdit, 3 },
                                                                                                  { processorToEdit, 4 } } }
{
    setSize (800, 320);

    // Added first, so they lie under every control.
    for (auto& viewer : viewers)
        addAndMakeVisible (viewer);

    backgroundImage = embeddedImage ("uiv8.png");

    startTimerHz (30);

    namespace id = ParameterIds;
    const SectionColours rhythm { "684694", "E6DFF1", "8A61C1" };
    const SectionColours pitch { "0DAEB8", "A9E5E8", "0FC0C8" };

    addStepper (tempoLabel, tempoLookAndFeel, tempoSlider, tempoAttachment, id::tempo, rhythm);
    addBox (feelLabel, feelLookAndFeel, feelBox, feelAttachment, id::feel, feelItems(), rhythm);
    addStepper (timeSignatureTopLabel, timeSignatureTopLookAndFeel, timeSignatureTopSlider, timeSignatureTopAttachment,
                id::timeSignatureTop, rhythm);
    addStepper (timeSignatureBottomLabel, timeSignatureBottomLookAndFeel, timeSignatureBottomSlider,
                timeSignatureBottomAttachment, id::timeSignatureBottom, rhythm);
    addBox (rudimentLabel, rudimentLookAndFeel, rudimentBox, rudimentAttachment, id::rudiment, rudimentItems(), rhythm);
    addStepper (delayLabel, delayLookAndFeel, delaySlider, delayAttachment, id::delay, rhythm);
    addStepper (repsLabel, repsLookAndFeel, repsSlider, repsAttachment, id::reps, rhythm);

    addBox (rootLabel, rootLookAndFeel, rootBox, rootAttachment, id::root, rootItems(), pitch);
    addStepper (octaveLabel, octaveLookAndFeel, octaveSlider, octaveAttachment, id::octave, pitch);
    addBox (scaleLabel, scaleLookAndFeel, scaleBox, scaleAttachment, id::scale, scaleItems(), pitch);
    addStepper (chaosLabel, chaosLookAndFeel, chaosSlider, chaosAttachment, id::chaos, pitch);
    // The attachment installed the parameter's own texts; these must come after it.
    showAsFractionPercent (chaosSlider);
    addStepper (rangeLabel, rangeLookAndFeel, rangeSlider, rangeAttachment, id::range, pitch);
    addStepper (voicesLabel, voicesLookAndFeel, voicesSlider, voicesAttachment, id::voices, pitch);
    addStepper (offsetLabel, offsetLookAndFeel, offsetSlider, offsetAttachment, id::offset, pitch);

    addKnob (attackLabel, attackLookAndFeel, attackKnob, attackAttachment, id::attack, captionBlack);
    addKnob (decayLabel, decayLookAndFeel, decayKnob, decayAttachment, id::decay, captionBlack);
    addKnob (sustainLabel, sustainLookAndFeel, sustainKnob, sustainAttachment, id::sustain, captionBlack);
    addKnob (releaseLabel, releaseLookAndFeel, releaseKnob, releaseAttachment, id::release, captionBlack);

    addKnob (pregainLabel, pregainLookAndFeel, pregainKnob, pregainAttachment, id::pregain, captionLight);
    addKnob (separationLabel, separationLookAndFeel, separationKnob, separationAttachment, id::separation, captionLight);
    showAsFractionPercent (separationKnob);
    addKnob (mixLabel, mixLookAndFeel, mixKnob, mixAttachment, id::mix, captionLight);
    showAsFractionPercent (mixKnob);
    addKnob (volumeLabel, volumeLookAndFeel, volumeKnob, volumeAttachment, id::volume, captionLight);
    showAsLevelPercent (volumeKnob);
}

Velisto_v3AudioProcessorEditor::~Velisto_v3AudioProcessorEditor()
{
    // An open item list draws with its box's look-and-feel: close it first.
    juce::PopupMenu::dismissAllActiveMenus();

    for (auto* control : std::initializer_list<juce::Component*> { &tempoSlider,
                                                                   &feelBox,
                                                                   &timeSignatureTopSlider,
                                                                   &timeSignatureBottomSlider,
                                                                   &rudimentBox,
                                                                   &delaySlider,
                                                                   &repsSlider,
                                                                   &rootBox,
                                                                   &octaveSlider,
                                                                   &scaleBox,
                                                                   &chaosSlider,
                                                                   &rangeSlider,
                                                                   &voicesSlider,
                                                                   &offsetSlider,
                                                                   &attackKnob,
                                                                   &decayKnob,
                                                                   &sustainKnob,
                                                                   &releaseKnob,
                                                                   &pregainKnob,
                                                                   &separationKnob,
                                                                   &mixKnob,
                                                                   &volumeKnob })
        control->setLookAndFeel (nullptr);
}

void Velisto_v3AudioProcessorEditor::addCaption (juce::Label& caption, const char* parameterId, juce::Colour colour)
{
    // The control's label from the parameter table, in the window's capitals.
    addAndMakeVisible (caption);
    caption.setText (juce::String (ParameterIds::spec (parameterId).label).toUpperCase(), juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centredLeft);
    caption.setFont (labelFont());
    caption.setColour (juce::Label::textColourId, colour);
}

void Velisto_v3AudioProcessorEditor::addStepper (juce::Label& caption, std::unique_ptr<CustomSliderLAF>& look,
                                                 CustomSlider& stepper, std::unique_ptr<SliderAttachment>& attachment,
                                                 const char* parameterId, const SectionColours& colours)
{
    addAndMakeVisible (stepper);
    stepper.setSliderStyle (juce::Slider::IncDecButtons);
    stepper.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 50, 29);
    stepper.setIncDecButtonsMode (juce::Slider::incDecButtonsDraggable_Vertical);

    attachment = std::make_unique<SliderAttachment> (audioProcessor.getParameters(), parameterId, stepper);
    look = std::make_unique<CustomSliderLAF> (colours.outline, colours.fill, colours.highlight);
    stepper.setLookAndFeel (look.get());

    addCaption (caption, parameterId, captionBlack);
}

void Velisto_v3AudioProcessorEditor::addBox (juce::Label& caption, std::unique_ptr<CustomComboBoxLAF>& look, juce::ComboBox& box,
                                             std::unique_ptr<ComboBoxAttachment>& attachment, const char* parameterId,
                                             const juce::StringArray& items, const SectionColours& colours)
{
    addAndMakeVisible (box);
    box.addItemList (items, 1);

    attachment = std::make_unique<ComboBoxAttachment> (audioProcessor.getParameters(), parameterId, box);
    look = std::make_unique<CustomComboBoxLAF> (colours.outline, colours.fill, colours.highlight);
    box.setLookAndFeel (look.get());

    addCaption (caption, parameterId, captionBlack);
}

void Velisto_v3AudioProcessorEditor::addKnob (juce::Label& caption, std::unique_ptr<CustomKnobLookAndFeel>& look,
                                              CustomKnob& knob, std::unique_ptr<SliderAttachment>& attachment,
                                              const char* parameterId, juce::Colour textColour)
{
    addAndMakeVisible (knob);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 55, 12);

    attachment = std::make_unique<SliderAttachment> (audioProcessor.getParameters(), parameterId, knob);
    const auto picture = embeddedFile ("1246-K.png");
    const auto pressedPicture = embeddedFile ("1246-K-selected.png");
    look = std::make_unique<CustomKnobLookAndFeel> (picture.data, picture.size, pressedPicture.data, pressedPicture.size,
                                                    textColour);
    knob.setLookAndFeel (look.get());

    addCaption (caption, parameterId, textColour);
}

void Velisto_v3AudioProcessorEditor::paint (juce::Graphics& g)
{
    g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
}

void Velisto_v3AudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    // The strings may reach the display's top edge; draw that edge again over them.
    g.setColour (frameStripColour);
    g.fillRect (403, 2, 318, 2);
}

void Velisto_v3AudioProcessorEditor::resized()
{
    tempoLabel.setBounds (5, 32, 60, 12);
    tempoSlider.setBounds (7, 53, 64, 29);
    feelLabel.setBounds (86, 32, 60, 12);
    feelBox.setBounds (88, 53, 64, 29);
    timeSignatureTopLabel.setBounds (5, 101, 142, 12);
    timeSignatureTopSlider.setBounds (7, 122, 64, 29);
    timeSignatureBottomLabel.setBounds (72, 129, 15, 12);
    timeSignatureBottomSlider.setBounds (88, 122, 64, 29);
    rudimentLabel.setBounds (5, 170, 142, 12);
    rudimentBox.setBounds (7, 191, 145, 29);
    delayLabel.setBounds (5, 239, 60, 12);
    delaySlider.setBounds (7, 260, 64, 29);
    repsLabel.setBounds (86, 239, 60, 12);
    repsSlider.setBounds (88, 260, 64, 29);

    rootLabel.setBounds (166, 32, 60, 12);
    rootBox.setBounds (168, 53, 64, 29);
    octaveLabel.setBounds (247, 32, 60, 12);
    octaveSlider.setBounds (249, 53, 64, 29);
    scaleLabel.setBounds (166, 101, 141, 12);
    scaleBox.setBounds (168, 122, 145, 29);
    chaosLabel.setBounds (166, 170, 60, 12);
    chaosSlider.setBounds (168, 191, 64, 29);
    rangeLabel.setBounds (247, 170, 60, 12);
    rangeSlider.setBounds (249, 191, 64, 29);
    voicesLabel.setBounds (166, 239, 60, 12);
    voicesSlider.setBounds (168, 260, 64, 29);
    offsetLabel.setBounds (247, 239, 60, 12);
    offsetSlider.setBounds (249, 260, 64, 29);

    attackLabel.setBounds (325, 32, 60, 12);
    attackKnob.setBounds (338, 45, 57, 56);
    decayLabel.setBounds (325, 101, 60, 12);
    decayKnob.setBounds (338, 114, 57, 56);
    sustainLabel.setBounds (325, 170, 60, 12);
    sustainKnob.setBounds (338, 183, 57, 56);
    releaseLabel.setBounds (325, 239, 60, 12);
    releaseKnob.setBounds (338, 252, 57, 56);

    pregainLabel.setBounds (723, 32, 60, 12);
    pregainKnob.setBounds (738, 45, 57, 56);
    separationLabel.setBounds (723, 101, 60, 12);
    separationKnob.setBounds (738, 114, 57, 56);
    mixLabel.setBounds (723, 170, 60, 12);
    mixKnob.setBounds (738, 183, 57, 56);
    volumeLabel.setBounds (723, 239, 60, 12);
    volumeKnob.setBounds (738, 252, 57, 56);

    for (auto& viewer : viewers)
        viewer.setBounds (423, 2, 288, 288);
}

void Velisto_v3AudioProcessorEditor::timerCallback()
{
    auto& notes = audioProcessor.getNoteDisplayData();
    const int voices = (int) audioProcessor.readParameter (ParameterIds::voices);

    if (! notes.isStepFired())
    {
        for (auto& viewer : viewers)
            viewer.setVisible (false);
        return;
    }

    // One consistent copy per tick, shared by the five viewers.
    notes.copyView (viewSnapshot);

    for (int i = 0; i < (int) viewers.size(); ++i)
    {
        auto& viewer = viewers[(size_t) i];
        viewer.viewBuffer = &viewSnapshot;
        viewer.viewSamples = viewSnapshot.getNumSamples();
        viewer.repaint();
        viewer.setVisible (i < voices && ! viewer.holdsSilence());
        viewer.repaint();
    }
}
