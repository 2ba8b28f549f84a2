#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "processor/AnswerHistory.h"
#include "processor/Engine.h"
#include "processor/SessionRecorder.h"

#include <array>
#include <atomic>
#include <cstdint>

class ToolInterfacesAccess;

// The plug-in's audio processor, the host's side of Velisto: the parameter
// tree, the tempo follow, the saved state, the bus layouts, the editor and the
// app's one input. It owns the engine (Engine.h), which makes the sound, and
// hands it every block with the block's settings.
class Velisto_v3AudioProcessor : public juce::AudioProcessor, public juce::VST3ClientExtensions
{
public:
    Velisto_v3AudioProcessor();
    ~Velisto_v3AudioProcessor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Velisto"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override { }
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override { }

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorValueTreeState& getParameters() noexcept { return parameters; }

    // Thread-safe note data for the editor's display.
    NoteDisplayData& getNoteDisplayData() noexcept { return engine.getNoteDisplayData(); }
    const NoteDisplayData& getNoteDisplayData() const noexcept { return engine.getNoteDisplayData(); }

    // The app: true while its second input has given nothing but silence, so
    // that the first one feeds both sides. Safe from any thread.
    bool isFirstInputOnBothSides() const noexcept { return runsAsApp && ! secondInputHeard.load (std::memory_order_relaxed); }

    // Velisto's tool interfaces for our own hosts (see ToolInterfaces.h).
    int32_t queryIAudioProcessor (const Steinberg::TUID iid, void** obj) override;

    // Plain value of a parameter, read from its atomic at the moment of use.
    float readParameter (const char* parameterId) const noexcept;

    // The answer as the musician keeps it (message thread): taken from the
    // engine's record a few times a second while the message loop runs, and
    // again whenever it is asked for.
    const AnswerHistory& collectAnswer();
    // The answer as a MIDI file at the time signature in force; notes still
    // sounding end now.
    juce::MidiFile answerAsMidiFile();
    void forgetAnswer();

    // The app's recording of its input and output (see SessionRecorder.h).
    SessionRecorder& getRecorder() noexcept { return recorder; }

    // The engine, for tests and tools that drive the processor directly: its
    // state between blocks, its seed and its record of the notes played.
    Engine& getEngine() noexcept { return engine; }
    const Engine& getEngine() const noexcept { return engine; }

private:
    void processPreparedBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void followHostTempo (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position);
    void setTempoParameter (float bpm);
    Engine::Settings settingsNow() const noexcept;

    Engine engine;
    std::unique_ptr<ToolInterfacesAccess> toolInterfaces; // see ToolInterfaces.h
    AnswerHistory answerHistory;
    SessionRecorder recorder;
    std::unique_ptr<juce::Timer> answerCollector;

    juce::AudioProcessorValueTreeState parameters;
    // The tree's value of each ID in ParameterIds::all, looked up once: the
    // tree's own lookup compares strings, which the audio thread would do
    // a dozen times a block.
    std::array<std::atomic<float>*, ParameterIds::count> parameterValues {};

    // The app: a second input that has given nothing but exact zeros since
    // the audio started (one microphone; a JACK port left unconnected, or
    // connected to nothing that plays) is taken as absent, and the first
    // input feeds both sides, so that the dry voice sits in the middle and
    // the voices spread by Separation. In a host the track's routing decides.
    const bool runsAsApp = wrapperType == wrapperType_Standalone;
    std::atomic<bool> secondInputHeard { false }; // written by the audio thread only
    void feedSilentSecondInputFromFirst (juce::AudioBuffer<float>& buffer, int n) noexcept;

    // Tempo follow: touched by the audio thread, tempoSettled also by a state restore.
    std::atomic<bool> tempoSettled { false };
    float lastHostTempo = 100.0f;
    bool firstBlock = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Velisto_v3AudioProcessor)
};
