#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "analysis/InputAnalysis.h"
#include "processor/DryWetStage.h"
#include "processor/NoteDisplayData.h"
#include "processor/PlayedNoteLog.h"
#include "sequencer/CycleClock.h"
#include "sequencer/MelodyGrid.h"
#include "sequencer/TimbreCapture.h"
#include "synth/RenditionCache.h"
#include "synth/SynthVoice.h"
#include "synth/VoicePool.h"

#include <array>
#include <atomic>
#include <cstdint>

class ToolInterfacesAccess;

// The plug-in's audio processor: owns the parameter tree and every subsystem,
// and wires them together on the audio thread.
class Velisto_v3AudioProcessor : public juce::AudioProcessor,
                                 public juce::VST3ClientExtensions,
                                 private VoicePool::StartListener,
                                 private CycleClock::Listener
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
    NoteDisplayData& getNoteDisplayData() noexcept { return noteDisplay; }
    const NoteDisplayData& getNoteDisplayData() const noexcept { return noteDisplay; }

    // The app: true while its second input has given nothing but silence, so
    // that the first one feeds both sides. Safe from any thread.
    bool isFirstInputOnBothSides() const noexcept { return runsAsApp && ! secondInputHeard.load (std::memory_order_relaxed); }

    // The notes the voices played, for velisto-render through the VST3
    // component (see ToolInterfaces.h); one reader at a time.
    PlayedNoteLog& getPlayedNotes() noexcept { return playedNotes; }
    int32_t queryIAudioProcessor (const Steinberg::TUID iid, void** obj) override;

    // Plain value of a parameter, read from its atomic at the moment of use.
    float readParameter (const char* parameterId) const noexcept;

    // Read-only views of the audio-thread state, for tests and tools that drive
    // the processor directly (call them between blocks, never during one).
    const InputAnalysis& getInputAnalysis() const noexcept { return analysis; }
    const MelodyGrid& getMelodyGrid() const noexcept { return melodyGrid; }
    bool isClockRunning() const noexcept { return clock.isRunning(); }
    bool isDelayPhase() const noexcept { return clock.isDelayCycle(); }
    int getCycleSteps() const noexcept { return clock.steps(); }
    int getStepSamples() const noexcept { return clock.stepSamples(); }
    int getCycleDrift() const noexcept { return clock.drift(); }
    int64_t getCyclePosition() const noexcept { return clock.position(); }
    int64_t getCaptureLength() const noexcept { return captureRecorder.captureLength(); }
    int getRepeatCount() const noexcept { return clock.repeats(); }
    int getTimbreNote() const noexcept { return timbreNote.load(); }
    const juce::AudioBuffer<float>& getTimbreSample() const noexcept { return timbreSample; }
    juce::Synthesiser& getSynthesiser() noexcept { return synth; }
    const RenditionCache& getRenditionCache() const noexcept { return renditions; }

    // Fixes the sequencer's random draws, so that renders can be compared sample
    // for sample (tests and tools; the plug-in picks its own seed at random).
    // Safe from any thread: the seed takes effect at the next block.
    void setSequencerSeed (juce::int64 seed) noexcept
    {
        sequencerSeed.store (seed);
        sequencerSeedPending.store (true);
    }
    juce::int64 getSequencerSeed() const noexcept { return sequencerSeed.load(); }

private:
    // Block driver
    void followHostTempo();
    void setTempoParameter (float bpm);
    void analyseInput (juce::AudioBuffer<float>& buffer);
    void processPreparedBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void renderOutput (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void renderVoicesAndMix (juce::AudioBuffer<float>& buffer, int n, juce::MidiBuffer& midi);

    // Step playback and the cycle clock
    CycleClock::Timing clockTiming() const;
    void runStepPlayback (juce::AudioBuffer<float>& buffer, int n);
    void recordCapture (juce::AudioBuffer<float>& buffer, int n);
    void stepDue (int step) override;
    void cycleEnded() override;
    void startCycle();
    void beginCycle (bool clockStopped);
    void startListening();
    MelodyGrid generateMelody();
    void captureTimbre();
    void voiceTakesNote (juce::SynthesiserVoice& voice, bool wasFree) override;

    PlayedNoteLog playedNotes;
    std::unique_ptr<ToolInterfacesAccess> toolInterfaces; // see ToolInterfaces.h
    int64_t samplesSincePrepare = 0;                      // the played notes' clock

    NoteDisplayData noteDisplay; // timbreView, timbreNoteClass, voiceNoteClasses, stepFired
    juce::AudioProcessorValueTreeState parameters;
    // The tree's value of each ID in ParameterIds::all, looked up once: the
    // tree's own lookup compares strings, which the audio thread would do
    // a dozen times a block.
    std::array<std::atomic<float>*, 22> parameterValues {};

    InputAnalysis analysis;          // analysis window, pitch tracker, histories
    CaptureRecorder captureRecorder; // the cycle's input, kept in bounded memory

    // Hands every history entry to the capture recorder as the analysis makes it.
    struct RecorderFeed : InputAnalysis::HistoryListener
    {
        explicit RecorderFeed (CaptureRecorder& r) : recorder (r) { }
        void historyEntryAdded (int note, int confidence) override { recorder.addHistoryEntry (note, confidence); }
        CaptureRecorder& recorder;
    } recorderFeed { captureRecorder };
    MelodyGrid melodyGrid = MelodyGrid::silent();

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

    // The cycle clock, which the analysis asks whether a window counts.
    CycleClock clock;
    struct ClockGate : InputAnalysis::WindowGate
    {
        explicit ClockGate (CycleClock& c) : clock (c) { }
        bool windowHeard (bool pitched) override { return clock.hearWindow (pitched); }
        CycleClock& clock;
    } clockGate { clock };

    // Timbre
    juce::AudioBuffer<float> timbreSample;
    juce::AudioBuffer<float> timbreScratch; // a capture is cut here first, so a failed one changes nothing
    std::atomic<int> pendingTimbreNote { -1 };
    std::atomic<int> timbreNote { -1 };
    uint32_t timbreGeneration = 0; // changes with every capture
    uint32_t lastGeneration = 0;   // the last generation number handed out
    // The display's copy of a new timbre is made a channel a block, starting
    // two blocks after the capture (a cycle's end, and the next block's first
    // notes, have the most to do already), then published in the next block.
    int timbreViewDelay = 0;    // blocks still to wait
    int timbreViewChannel = -1; // the next channel to make, -1 when none is due
    void startTimbreView();
    void makeDueTimbreView();

    RenditionCache renditions;          // the voices' resampled, looped sounds, shared
    RenditionCache::Source voiceSource; // the timbre the voices start their notes with
    struct PendingPan
    {
        int row = 0, voiceCount = 0;
        float separation = 0.0f;
    } pendingPan;                                  // of the note being started
    juce::AudioBuffer<float> voiceScratch;         // one render buffer for all voices
    SynthVoice::EnvelopeSettings envelopeSettings; // the voices' envelope, set every rendered block
    VoicePool synth;
    std::vector<SynthVoice*> synthVoices; // the synthesiser's voices, read without its lock
    DryWetStage dryWetMixer;
    juce::Random sequencerRandom;
    std::atomic<juce::int64> sequencerSeed { juce::Random().nextInt64() }; // a seed of its own per instance
    std::atomic<bool> sequencerSeedPending { true };

    double currentSampleRate = 44100.0;
    double renditionsRate = 0.0; // the rate the rendition cache was prepared for
    int preparedBlockSize = 0;
    int preparedOutputChannels = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Velisto_v3AudioProcessor)
};
