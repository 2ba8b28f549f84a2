/*
 * Builds the plug-in window from the places table. For each parameter in table order, a stepper,
 * drop-down or knob is made, bound to the parameter by an attachment, and given its group's look,
 * a caption, an accessible name and a Tab stop. A 30 Hz timer copies the processor's captured
 * sound once per tick. It points the five stacked viewers at that copy, shows those within the
 * Voices count that hold sound, and passes their notes to the description. A popup-menu click
 * opens the menu, a drag from the note display drags the answer file out, and Tab moves from the
 * window into its controls.
 */
#include "editor/PluginEditor.h"

#include "editor/ControlItems.h"
#include "editor/EmbeddedImages.h"
#include "editor/NamedComboBox.h"
#include "editor/Fonts.h"
#include "editor/PercentText.h"
#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

namespace
{
const juce::Colour captionBlack { 0xff000000 };
const juce::Colour captionLight = juce::Colour::fromString ("ffeeeeee");
// paintOverChildren draws this strip again over the note display's top edge.
const juce::Colour frameStripColour = juce::Colour::fromString ("ee426B97");

void showAsFractionPercent (juce::Slider& slider)
{
    // These replace the conversions the attachment installed, and updateText redraws the shown
    // text with them at once.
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

// Where each parameter sits in the window and how it shows: the window's own
// half of the controls (the parameter table holds the rest), in the table's order.
enum class Widget
{
    Stepper,
    Box,
    Knob
};
enum class Section
{
    Rhythm,
    Pitch,
    Envelope,
    Levels
};
enum class Text
{
    Plain,
    FractionPercent,
    LevelPercent
};
// caption and control are bounds in the window's 800 x 320 coordinates. text picks the conversion
// applied after the attachment, and is Plain unless given.
struct Place
{
    const char* parameterId;
    Widget widget;
    Section section;
    juce::Rectangle<int> caption, control;
    Text text = Text::Plain;
};

// A table, aligned by hand.
// clang-format off
const Place places[] = {
    { ParameterIds::tempo,               Widget::Stepper, Section::Rhythm,   { 5, 32, 60, 12 },    { 7, 53, 64, 29 } },
    { ParameterIds::feel,                Widget::Box,     Section::Rhythm,   { 86, 32, 60, 12 },   { 88, 53, 64, 29 } },
    { ParameterIds::timeSignatureTop,    Widget::Stepper, Section::Rhythm,   { 5, 101, 142, 12 },  { 7, 122, 64, 29 } },
    { ParameterIds::timeSignatureBottom, Widget::Stepper, Section::Rhythm,   { 72, 129, 15, 12 },  { 88, 122, 64, 29 } },
    { ParameterIds::rudiment,            Widget::Box,     Section::Rhythm,   { 5, 170, 142, 12 },  { 7, 191, 145, 29 } },
    { ParameterIds::delay,               Widget::Stepper, Section::Rhythm,   { 5, 239, 60, 12 },   { 7, 260, 64, 29 } },
    { ParameterIds::reps,                Widget::Stepper, Section::Rhythm,   { 86, 239, 60, 12 },  { 88, 260, 64, 29 } },
    { ParameterIds::root,                Widget::Box,     Section::Pitch,    { 166, 32, 60, 12 },  { 168, 53, 64, 29 } },
    { ParameterIds::octave,              Widget::Stepper, Section::Pitch,    { 247, 32, 60, 12 },  { 249, 53, 64, 29 } },
    { ParameterIds::scale,               Widget::Box,     Section::Pitch,    { 166, 101, 141, 12 }, { 168, 122, 145, 29 } },
    { ParameterIds::chaos,               Widget::Stepper, Section::Pitch,    { 166, 170, 60, 12 }, { 168, 191, 64, 29 }, Text::FractionPercent },
    { ParameterIds::range,               Widget::Stepper, Section::Pitch,    { 247, 170, 60, 12 }, { 249, 191, 64, 29 } },
    { ParameterIds::voices,              Widget::Stepper, Section::Pitch,    { 166, 239, 60, 12 }, { 168, 260, 64, 29 } },
    { ParameterIds::offset,              Widget::Stepper, Section::Pitch,    { 247, 239, 60, 12 }, { 249, 260, 64, 29 } },
    { ParameterIds::attack,              Widget::Knob,    Section::Envelope, { 325, 32, 60, 12 },  { 338, 45, 57, 56 } },
    { ParameterIds::decay,               Widget::Knob,    Section::Envelope, { 325, 101, 60, 12 }, { 338, 114, 57, 56 } },
    { ParameterIds::sustain,             Widget::Knob,    Section::Envelope, { 325, 170, 60, 12 }, { 338, 183, 57, 56 } },
    { ParameterIds::release,             Widget::Knob,    Section::Envelope, { 325, 239, 60, 12 }, { 338, 252, 57, 56 } },
    { ParameterIds::pregain,             Widget::Knob,    Section::Levels,   { 723, 32, 60, 12 },  { 738, 45, 57, 56 } },
    { ParameterIds::separation,          Widget::Knob,    Section::Levels,   { 723, 101, 60, 12 }, { 738, 114, 57, 56 }, Text::FractionPercent },
    { ParameterIds::mix,                 Widget::Knob,    Section::Levels,   { 723, 170, 60, 12 }, { 738, 183, 57, 56 }, Text::FractionPercent },
    { ParameterIds::volume,              Widget::Knob,    Section::Levels,   { 723, 239, 60, 12 }, { 738, 252, 57, 56 }, Text::LevelPercent },
};
// clang-format on
static_assert (std::size (places) == ParameterIds::count);

// Called only for Box places. Any id other than feel, root or rudiment gets the scale items, which
// covers scale, the one remaining box.
const juce::StringArray& itemsFor (const char* parameterId)
{
    const int index = ParameterIds::indexOf (parameterId);
    if (index == ParameterIds::indexOf (ParameterIds::feel))
        return feelItems();
    if (index == ParameterIds::indexOf (ParameterIds::root))
        return rootItems();
    if (index == ParameterIds::indexOf (ParameterIds::rudiment))
        return rudimentItems();
    return scaleItems();
}
}

// Each viewer gets its slot index, 0 to 4. The focus mark accepts a child only if it is some
// group's control, so captions, viewers and the description are never marked.
Velisto_v3AudioProcessorEditor::Velisto_v3AudioProcessorEditor (Velisto_v3AudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit), audioProcessor (processorToEdit), viewers { { { processorToEdit, 0 },
                                                                                                  { processorToEdit, 1 },
                                                                                                  { processorToEdit, 2 },
                                                                                                  { processorToEdit, 3 },
                                                                                                  { processorToEdit, 4 } } },
      editorMenu (processorToEdit),
      focusMark (*this,
                 [this] (const juce::Component& child)
                 {
                     return std::any_of (groups.begin(), groups.end(),
                                         [&child] (const ControlGroup& group) { return group.control.get() == &child; });
                 })
{
    // setSize calls resized while the groups have no controls yet, which is why resized checks
    // control for null.
    setSize (800, 320);

    // Added first, so they lie under every control. Clicks pass through
    // them to the editor (its menu).
    for (auto& viewer : viewers)
    {
        addAndMakeVisible (viewer);
        viewer.setInterceptsMouseClicks (false, false);
    }
    // Added after the viewers, with the same bounds, so it lies above them while taking no clicks.
    addAndMakeVisible (noteDisplayDescription);

    startTimerHz (30);

    // Only steppers and boxes use these colours. All of them sit in Rhythm or Pitch, so every
    // non-Rhythm place reaching the switch with colours is a Pitch one.
    const SectionColours rhythm { "684694", "E6DFF1", "8A61C1" };
    const SectionColours pitch { "0DAEB8", "A9E5E8", "0FC0C8" };

    for (size_t i = 0; i < groups.size(); ++i)
    {
        const auto& place = places[i];
        // groups[i] and places[i] are paired by index, so the table must follow ParameterIds'
        // order.
        jassert (ParameterIds::indexOf (place.parameterId) == (int) i);
        auto& group = groups[i];
        const auto& colours = place.section == Section::Rhythm ? rhythm : pitch;
        switch (place.widget)
        {
            case Widget::Stepper: addStepper (group, place.parameterId, colours); break;
            case Widget::Box: addBox (group, place.parameterId, itemsFor (place.parameterId), colours); break;
            case Widget::Knob:
                // Envelope knobs get black captions and text, Levels knobs light ones.
                addKnob (group, place.parameterId, place.section == Section::Envelope ? captionBlack : captionLight);
                break;
        }
        // For screen readers and the keyboard: the control's name and what it
        // does, and one stop for Tab in the table's order (a stepper's text
        // box and buttons are reached through it, not as stops of their own).
        auto& control = *group.control;
        const auto& entry = ParameterIds::entry (place.parameterId);
        control.setTitle (entry.name);
        control.setDescription (entry.description);
        control.setWantsKeyboardFocus (true);
        // Orders start at 1 because the framework takes 0 or less to mean no explicit order.
        control.setExplicitFocusOrder ((int) i + 1);
        for (auto* child : control.getChildren())
            child->setWantsKeyboardFocus (false);

        // The attachment installed the parameter's own texts; these must come after it.
        if (auto* slider = dynamic_cast<juce::Slider*> (group.control.get()))
        {
            if (place.text == Text::FractionPercent)
                showAsFractionPercent (*slider);
            else if (place.text == Text::LevelPercent)
                showAsLevelPercent (*slider);
        }
    }
    // A click on the window gives it the keyboard; Tab then walks its controls.
    setWantsKeyboardFocus (true);
    // As a focus container, the window keeps the traverser's Tab walk among its own controls.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    // Lays out the controls now that they exist; the call made inside setSize found none.
    resized();
}

Velisto_v3AudioProcessorEditor::~Velisto_v3AudioProcessorEditor()
{
    // An open item list draws with its box's look-and-feel: close it first.
    juce::PopupMenu::dismissAllActiveMenus();

    // Clears each control's pointer to its group's look before the members holding the look and
    // the control are destroyed.
    for (auto& group : groups)
        if (group.control != nullptr)
            group.control->setLookAndFeel (nullptr);
}

void Velisto_v3AudioProcessorEditor::addCaption (juce::Label& caption, const char* parameterId, juce::Colour colour)
{
    // The control's label from the parameter table, in the window's capitals.
    addAndMakeVisible (caption);
    caption.setText (juce::String (ParameterIds::entry (parameterId).label).toUpperCase(), juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centredLeft);
    caption.setFont (labelFont());
    caption.setColour (juce::Label::textColourId, colour);
}

void Velisto_v3AudioProcessorEditor::addStepper (ControlGroup& group, const char* parameterId, const SectionColours& colours)
{
    auto stepper = std::make_unique<CustomSlider>();
    stepper->entry = &ParameterIds::entry (parameterId);
    addAndMakeVisible (*stepper);
    stepper->setSliderStyle (juce::Slider::IncDecButtons);
    // A 50 px text box on the left of the 64 px stepper leaves 14 px for the buttons.
    stepper->setTextBoxStyle (juce::Slider::TextBoxLeft, false, 50, 29);
    // Besides clicks, the buttons can be dragged up and down to change the value.
    stepper->setIncDecButtonsMode (juce::Slider::incDecButtonsDraggable_Vertical);

    // The attachment sets the slider's range and value from the parameter.
    group.sliderAttachment = std::make_unique<SliderAttachment> (audioProcessor.getParameters(), parameterId, *stepper);
    group.look = std::make_unique<CustomSliderLAF> (colours.outline, colours.fill, colours.highlight);
    // The group owns the look; the control only points at it.
    stepper->setLookAndFeel (group.look.get());
    group.control = std::move (stepper);

    addCaption (group.caption, parameterId, captionBlack);
}

void Velisto_v3AudioProcessorEditor::addBox (ControlGroup& group, const char* parameterId, const juce::StringArray& items,
                                             const SectionColours& colours)
{
    auto box = std::make_unique<NamedComboBox>();
    box->entry = &ParameterIds::entry (parameterId);
    addAndMakeVisible (*box);
    // Item IDs start at 1, matching the combo attachment's choice-index-plus-one IDs. For example,
    // the third item gets ID 3 for choice index 2.
    box->addItemList (items, 1);

    group.boxAttachment = std::make_unique<ComboBoxAttachment> (audioProcessor.getParameters(), parameterId, *box);
    group.look = std::make_unique<CustomComboBoxLAF> (colours.outline, colours.fill, colours.highlight);
    box->setLookAndFeel (group.look.get());
    group.control = std::move (box);

    addCaption (group.caption, parameterId, captionBlack);
}

void Velisto_v3AudioProcessorEditor::addKnob (ControlGroup& group, const char* parameterId, juce::Colour textColour)
{
    auto knob = std::make_unique<CustomKnob>();
    knob->entry = &ParameterIds::entry (parameterId);
    addAndMakeVisible (*knob);
    knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // The text box sits below the knob, is read-only and is 55 x 12.
    knob->setTextBoxStyle (juce::Slider::TextBoxBelow, true, 55, 12);

    group.sliderAttachment = std::make_unique<SliderAttachment> (audioProcessor.getParameters(), parameterId, *knob);
    group.look = std::make_unique<CustomKnobLookAndFeel> ("1246-K.png", "1246-K-selected.png", textColour);
    knob->setLookAndFeel (group.look.get());
    group.control = std::move (knob);

    addCaption (group.caption, parameterId, textColour);
}

void Velisto_v3AudioProcessorEditor::paint (juce::Graphics& g)
{
    // The background is stretched over the whole window. false draws the image itself rather than
    // filling its alpha with the current colour.
    g.drawImage (embeddedImageFor (g, "uiv8.png"), getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
}

void Velisto_v3AudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    // The strings may reach the display's top edge; draw that edge again over them.
    g.setColour (frameStripColour);
    // The strip runs x 403 to 721 and y 2 to 4. That is the display's 423 ... 711 top edge plus 20
    // px on each side.
    g.fillRect (403, 2, 318, 2);

    // Drawn here so that no control covers the ring.
    if (auto* marked = focusMark.marked())
        KeyboardFocusMark::draw (g, marked->getBounds());
}

void Velisto_v3AudioProcessorEditor::resized()
{
    // Also called by setSize, before the controls are made.
    for (size_t i = 0; i < groups.size(); ++i)
    {
        // Captions always exist, so they are placed even on the early call from setSize.
        groups[i].caption.setBounds (places[i].caption);
        if (groups[i].control != nullptr)
            groups[i].control->setBounds (places[i].control);
    }

    for (auto& viewer : viewers)
        viewer.setBounds (423, 2, 288, 288);
    noteDisplayDescription.setBounds (423, 2, 288, 288);
}

void Velisto_v3AudioProcessorEditor::timerCallback()
{
    auto& notes = audioProcessor.getNoteDisplayData();
    const int voices = (int) audioProcessor.readParameter (ParameterIds::voices);

    // Until a step has fired, every string hides and the description reads Listening.
    if (! notes.isStepFired())
    {
        for (auto& viewer : viewers)
            viewer.setVisible (false);
        noteDisplayDescription.update (false, {});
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
        // Visibility is set after the buffer, since holdsSilence reads it. For example, with
        // Voices at 3 only viewers 0 to 2 can show.
        viewer.setVisible (i < voices && ! viewer.holdsSilence());
        viewer.repaint();
    }

    // Only visible viewers' notes are collected, in viewer order, so silent or unused voices are
    // left out of the description.
    std::vector<int> sounding;
    for (int i = 0; i < (int) viewers.size(); ++i)
        if (viewers[(size_t) i].isVisible())
            sounding.push_back (notes.getVoiceNote (i));
    noteDisplayDescription.update (true, sounding);
}

void Velisto_v3AudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    // Resetting here lets each new press start at most one file drag.
    dragStarted = false;
    if (event.mods.isPopupMenu())
        editorMenu.show (*this);
}

bool Velisto_v3AudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const bool tab = key == juce::KeyPress (juce::KeyPress::tabKey);
    // Tab must carry no modifiers and Shift+Tab exactly Shift, so Ctrl+Tab and the like pass
    // through.
    const bool shiftTab = key == juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
    // The window is the focus container of its controls: the framework moves
    // the focus on from a control, but from the window itself only to the
    // window's own siblings in the host's wrapper, which are none.
    if ((! tab && ! shiftTab) || ! hasKeyboardFocus (false))
        return false;
    auto traverser = createKeyboardFocusTraverser();
    if (traverser == nullptr)
        return false;
    const auto controls = traverser->getAllComponents (this);
    // Tab goes to the traverser's default component and Shift+Tab to the last one in its order. An
    // empty list gives null, and the key passes on.
    auto* control = tab ? traverser->getDefaultComponent (this) : (controls.empty() ? nullptr : controls.back());
    if (control == nullptr)
        return false;
    control->grabKeyboardFocus();
    return true;
}

void Velisto_v3AudioProcessorEditor::mouseDrag (const juce::MouseEvent& event)
{
    // A drag starts once per press, only from a press inside the note display and after 6 px of
    // movement. A 5 px move does nothing.
    if (dragStarted || event.mods.isPopupMenu() || event.getDistanceFromDragStart() < 6
        || ! noteDisplayDescription.getBounds().contains (event.getMouseDownPosition()))
        return;
    dragStarted = true;
    const auto file = editorMenu.answerFileForDrag();
    // An empty File means there is no answer to drag, so nothing happens.
    if (file != juce::File())
        juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false, this);
}
