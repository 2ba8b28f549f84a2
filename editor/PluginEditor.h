#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/CustomComboBoxLAF.h"
#include "editor/CustomKnob.h"
#include "editor/CustomKnobLookAndFeel.h"
#include "editor/CustomSlider.h"
#include "editor/CustomSliderLAF.h"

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

    void addStepper (juce::Label& caption, std::unique_ptr<CustomSliderLAF>& look, CustomSlider& stepper,
                     std::unique_ptr<SliderAttachment>& attachment, const char* parameterId, const SectionColours& colours);
    void addBox (juce::Label& caption, std::unique_ptr<CustomComboBoxLAF>& look, juce::ComboBox& box,
                 std::unique_ptr<ComboBoxAttachment>& attachment, const char* parameterId, const juce::StringArray& items,
                 const SectionColours& colours);
    void addKnob (juce::Label& caption, std::unique_ptr<CustomKnobLookAndFeel>& look, CustomKnob& knob,
                  std::unique_ptr<SliderAttachment>& attachment, const char* parameterId, juce::Colour textColour);
    void addCaption (juce::Label& caption, const char* parameterId, juce::Colour colour);

    Velisto_v3AudioProcessor& audioProcessor;
    juce::Image backgroundImage;

    // Each control group: caption, look-and-feel, control, attachment. Declared
    // in this order so that destruction removes the attachment before its
    // control and the control before its look-and-feel.
    juce::Label tempoLabel;
    std::unique_ptr<CustomSliderLAF> tempoLookAndFeel;
    CustomSlider tempoSlider;
    std::unique_ptr<SliderAttachment> tempoAttachment;

    juce::Label feelLabel;
    std::unique_ptr<CustomComboBoxLAF> feelLookAndFeel;
    juce::ComboBox feelBox;
    std::unique_ptr<ComboBoxAttachment> feelAttachment;

    juce::Label timeSignatureTopLabel;
    std::unique_ptr<CustomSliderLAF> timeSignatureTopLookAndFeel;
    CustomSlider timeSignatureTopSlider;
    std::unique_ptr<SliderAttachment> timeSignatureTopAttachment;

    juce::Label timeSignatureBottomLabel;
    std::unique_ptr<CustomSliderLAF> timeSignatureBottomLookAndFeel;
    CustomSlider timeSignatureBottomSlider;
    std::unique_ptr<SliderAttachment> timeSignatureBottomAttachment;

    juce::Label rudimentLabel;
    std::unique_ptr<CustomComboBoxLAF> rudimentLookAndFeel;
    juce::ComboBox rudimentBox;
    std::unique_ptr<ComboBoxAttachment> rudimentAttachment;

    juce::Label delayLabel;
    std::unique_ptr<CustomSliderLAF> delayLookAndFeel;
    CustomSlider delaySlider;
    std::unique_ptr<SliderAttachment> delayAttachment;

    juce::Label repsLabel;
    std::unique_ptr<CustomSliderLAF> repsLookAndFeel;
    CustomSlider repsSlider;
    std::unique_ptr<SliderAttachment> repsAttachment;

    juce::Label rootLabel;
    std::unique_ptr<CustomComboBoxLAF> rootLookAndFeel;
    juce::ComboBox rootBox;
    std::unique_ptr<ComboBoxAttachment> rootAttachment;

    juce::Label octaveLabel;
    std::unique_ptr<CustomSliderLAF> octaveLookAndFeel;
    CustomSlider octaveSlider;
    std::unique_ptr<SliderAttachment> octaveAttachment;

    juce::Label scaleLabel;
    std::unique_ptr<CustomComboBoxLAF> scaleLookAndFeel;
    juce::ComboBox scaleBox;
    std::unique_ptr<ComboBoxAttachment> scaleAttachment;

    juce::Label chaosLabel;
    std::unique_ptr<CustomSliderLAF> chaosLookAndFeel;
    CustomSlider chaosSlider;
    std::unique_ptr<SliderAttachment> chaosAttachment;

    juce::Label rangeLabel;
    std::unique_ptr<CustomSliderLAF> rangeLookAndFeel;
    CustomSlider rangeSlider;
    std::unique_ptr<SliderAttachment> rangeAttachment;

    juce::Label voicesLabel;
    std::unique_ptr<CustomSliderLAF> voicesLookAndFeel;
    CustomSlider voicesSlider;
    std::unique_ptr<SliderAttachment> voicesAttachment;

    juce::Label offsetLabel;
    std::unique_ptr<CustomSliderLAF> offsetLookAndFeel;
    CustomSlider offsetSlider;
    std::unique_ptr<SliderAttachment> offsetAttachment;

    juce::Label attackLabel;
    std::unique_ptr<CustomKnobLookAndFeel> attackLookAndFeel;
    CustomKnob attackKnob;
    std::unique_ptr<SliderAttachment> attackAttachment;

    juce::Label decayLabel;
    std::unique_ptr<CustomKnobLookAndFeel> decayLookAndFeel;
    CustomKnob decayKnob;
    std::unique_ptr<SliderAttachment> decayAttachment;

    juce::Label sustainLabel;
    std::unique_ptr<CustomKnobLookAndFeel> sustainLookAndFeel;
    CustomKnob sustainKnob;
    std::unique_ptr<SliderAttachment> sustainAttachment;

    juce::Label releaseLabel;
    std::unique_ptr<CustomKnobLookAndFeel> releaseLookAndFeel;
    CustomKnob releaseKnob;
    std::unique_ptr<SliderAttachment> releaseAttachment;

    juce::Label pregainLabel;
    std::unique_ptr<CustomKnobLookAndFeel> pregainLookAndFeel;
    CustomKnob pregainKnob;
    std::unique_ptr<SliderAttachment> pregainAttachment;

    juce::Label separationLabel;
    std::unique_ptr<CustomKnobLookAndFeel> separationLookAndFeel;
    CustomKnob separationKnob;
    std::unique_ptr<SliderAttachment> separationAttachment;

    juce::Label mixLabel;
    std::unique_ptr<CustomKnobLookAndFeel> mixLookAndFeel;
    CustomKnob mixKnob;
    std::unique_ptr<SliderAttachment> mixAttachment;

    juce::Label volumeLabel;
    std::unique_ptr<CustomKnobLookAndFeel> volumeLookAndFeel;
    CustomKnob volumeKnob;
    std::unique_ptr<SliderAttachment> volumeAttachment;

    // The timer's copy of the processor's published sound; the viewers point
    // at it, so it is declared before them and outlives them.
    juce::AudioBuffer<float> viewSnapshot;
    std::array<WaveformViewer, 5> viewers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Velisto_v3AudioProcessorEditor)
};
