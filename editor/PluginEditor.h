#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/CustomComboBoxLAF.h"
#include "editor/CustomKnob.h"
#include "editor/CustomKnobLookAndFeel.h"
#include "editor/CustomSlider.h"
#include "editor/CustomSliderLAF.h"
#include "editor/KeyboardFocusMark.h"
#include "editor/NoteDisplayDescription.h"
#include "editor/EditorMenu.h"
#include "processor/ParameterIds.h"

#include <array>
#include <memory>

class Velisto_v3AudioProcessor;

// The plug-in's window: a fixed 800 x 320 panel with a background picture,
// twenty-two controls bound to the parameters, and the note display, whose
// five string viewers a 30 Hz timer shows and feeds.
class Velisto_v3AudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit Velisto_v3AudioProcessorEditor (Velisto_v3AudioProcessor& processorToEdit);
    ~Velisto_v3AudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    // Decides which strings show and hands them the latest captured sound.
    void timerCallback() override;

    // A right-click (or a secondary tap) anywhere but on a control opens the preset menu.
    void mouseDown (const juce::MouseEvent& event) override;
    // A drag out of the note display drops the answer, as a MIDI file, into a DAW.
    void mouseDrag (const juce::MouseEvent& event) override;
    // Tab (Shift+Tab) on the window itself, as a click or the host left it,
    // goes to its first (last) control; among the controls the traverser walks.
    bool keyPressed (const juce::KeyPress& key) override;

    EditorMenu& getEditorMenu() noexcept { return editorMenu; }
    const NoteDisplayDescription& getNoteDisplayDescription() const noexcept { return noteDisplayDescription; }
    const KeyboardFocusMark& getKeyboardFocusMark() const noexcept { return focusMark; }

    // One string of the note display: the captured sound drawn from the row of
    // its own pitch class (left edge) to the row of one voice's pitch class
    // (right edge). All five lie on top of each other.
    struct WaveformViewer : public juce::Component
    {
        WaveformViewer (Velisto_v3AudioProcessor& processorToShow, int slotIndex);

        void paint (juce::Graphics& g) override;

        // True when there is nothing to draw or every sample is below 0.0001 in magnitude.
        bool holdsSilence() const;

        Velisto_v3AudioProcessor& processor;
        int voiceIndex;
        // The editor's snapshot of the captured sound, set by the timer.
        const juce::AudioBuffer<float>* viewBuffer = nullptr;
        int viewSamples = 0;
    };

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    struct SectionColours
    {
        const char* outline;
        const char* fill;
        const char* highlight;
    };

    // One control of the window, for one parameter: its caption, look,
    // control and attachment, declared in this order so that destruction
    // removes the attachment before its control and the control before its
    // look-and-feel.
    struct ControlGroup
    {
        juce::Label caption;
        std::unique_ptr<juce::LookAndFeel> look;
        std::unique_ptr<juce::Component> control;
        std::unique_ptr<SliderAttachment> sliderAttachment;
        std::unique_ptr<ComboBoxAttachment> boxAttachment;
    };

    void addStepper (ControlGroup& group, const char* parameterId, const SectionColours& colours);
    void addBox (ControlGroup& group, const char* parameterId, const juce::StringArray& items, const SectionColours& colours);
    void addKnob (ControlGroup& group, const char* parameterId, juce::Colour textColour);
    void addCaption (juce::Label& caption, const char* parameterId, juce::Colour colour);

    Velisto_v3AudioProcessor& audioProcessor;

    // Every parameter's control, in the parameter table's order (which is
    // also the order they are added in, and so the keyboard's).
    std::array<ControlGroup, ParameterIds::count> groups;

    // The timer's copy of the processor's published sound; the viewers point
    // at it, so it is declared before them and outlives them.
    juce::AudioBuffer<float> viewSnapshot;
    std::array<WaveformViewer, 5> viewers;
    NoteDisplayDescription noteDisplayDescription;

    EditorMenu editorMenu;
    bool dragStarted = false;
    KeyboardFocusMark focusMark;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Velisto_v3AudioProcessorEditor)
};
