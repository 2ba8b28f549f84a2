#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "analysis/InputAnalysis.h"
#include "processor/DryWetStage.h"
#include "processor/NoteDisplayData.h"
#include "processor/ParameterIds.h"
#include "processor/PlayedNoteLog.h"
#include "sequencer/CycleClock.h"
#include "sequencer/Generator.h"
#include "sequencer/MelodyGrid.h"
#include "sequencer/CurrentTimbre.h"
#include "sequencer/TimbreCapture.h"
#include "synth/RenditionCache.h"
#include "synth/SynthVoice.h"
#include "synth/VoicePool.h"

#include <array>
#include <atomic>
#include <cstdint>

// Velisto's sound, without a host: the input analysis, the timbre capture, the
// cycle clock and the melody, the voices and their renditions, the dry/wet
// stage and the note display, wired together. The processor owns one and
// keeps the host's side (the parameter tree, the tempo follow, the state, the
// bus layouts, the editor); tests and tools read the engine's state here.
//
// prepare and process are the audio thread's (process takes no lock and
// never allocates); the accessors marked so are safe from any thread, the
// others are for tests and tools between blocks.
class Engine : private CycleClock::Listener
{
public:
    // The controls' plain values for one block, in the parameter table's order.
    struct Settings
    {
        std::array<float, ParameterIds::count> values {};
        // The host's position at the block's start while its transport plays
        // (fromHost); otherwise the engine counts its own at Tempo.
        SessionPoint hostPosition;

        float operator() (const char* parameterId) const noexcept
        {
            const int index = ParameterIds::indexOf (parameterId);
            return index >= 0 ? values[(size_t) index] : 0.0f;
        }
    };

    // The capture records the input, and cuts its timbre, in two channels
    // whatever the buses' layout.
    static constexpr int captureChannels = 2;

    Engine();
    ~Engine() override;

    // Sizes everything for the rate, the longest block and the output's
    // channels, and lays out the next cycle with the settings of now.
    void prepare (double sampleRate, int maximumBlockSize, int outputChannels, const Settings& settings);
    bool isPrepared() const noexcept { return preparedBlockSize > 0; }
    int maximumBlockSize() const noexcept { return preparedBlockSize; }
    double sampleRate() const noexcept { return currentSampleRate; }

    // One block of at most the prepared size, in place: the first
    // inputChannels of the buffer are the input, all of it the output.
    void process (juce::AudioBuffer<float>& buffer, int inputChannels, juce::MidiBuffer& midi, const Settings& settings);

    // Thread-safe: the note display's data (the editor), the record of the
    // notes played (one reader), the sequencer's seed (taken at the next block).
    NoteDisplayData& getNoteDisplayData() noexcept { return noteDisplay; }
    const NoteDisplayData& getNoteDisplayData() const noexcept { return noteDisplay; }
    PlayedNoteLog& getPlayedNotes() noexcept { return playedNotes; }
    // Samples processed since the last prepare, as the played notes count them (any thread).
    int64_t samplesProcessed() const noexcept { return samplesSincePrepare.load (std::memory_order_relaxed); }
    void setSequencerSeed (juce::int64 seed) noexcept
    {
        sequencerSeed.store (seed);
        sequencerSeedPending.store (true);
    }
    juce::int64 getSequencerSeed() const noexcept { return sequencerSeed.load(); }

    // Between blocks: the state the audio thread works on.
    const InputAnalysis& getInputAnalysis() const noexcept { return analysis; }
    const CycleClock& getCycleClock() const noexcept { return clock; }
    const MelodyGrid& getMelodyGrid() const noexcept { return melodyGrid; }
    bool isClockRunning() const noexcept { return clock.isRunning(); }
    bool isDelayPhase() const noexcept { return clock.isDelayCycle(); }
    int getCycleSteps() const noexcept { return clock.steps(); }
    int getStepSamples() const noexcept { return clock.stepSamples(); }
    int getCycleDrift() const noexcept { return clock.drift(); }
    int64_t getCyclePosition() const noexcept { return clock.position(); }
    int64_t getCaptureLength() const noexcept { return captureRecorder.captureLength(); }
    int getRepeatCount() const noexcept { return clock.repeats(); }
    int getTimbreNote() const noexcept { return timbre.note(); }
    const juce::AudioBuffer<float>& getTimbreSample() const noexcept { return timbre.sound(); }
    juce::Synthesiser& getSynthesiser() noexcept { return synth; }
    const RenditionCache& getRenditionCache() const noexcept { return renditions; }

private:
    // The block's value of a control.
    float readParameter (const char* parameterId) const noexcept { return (*settings) (parameterId); }

    void analyseInput (juce::AudioBuffer<float>& buffer, int inputChannels);
    void renderOutput (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void renderVoicesAndMix (juce::AudioBuffer<float>& buffer, int n, juce::MidiBuffer& midi);

    // Step playback and the cycle clock
    CycleClock::Timing clockTiming() const;
    void runStepPlayback (juce::AudioBuffer<float>& buffer, int inputChannels, int n);
    void recordCapture (juce::AudioBuffer<float>& buffer, int inputChannels, int n);
    void stepDue (int step) override;
    void cycleEnded() override;
    void startCycle();
    void beginCycle (bool clockStopped);
    void startListening();
    MelodyGrid generateMelody();
    void makeMelodyAhead();
    void captureTimbre();

    const Settings* settings = nullptr; // the block's (or prepare's), while in use

    PlayedNoteLog playedNotes;
    // The played notes' clock: written by the audio thread once a block,
    // read by any thread (samplesProcessed).
    std::atomic<int64_t> samplesSincePrepare { 0 };
    SessionPoint blockPoint;     // where this block starts in the session
    float loggedTempo = 0.0f;    // the tempo the played-notes record last heard of
    double ownQuarterNote = 0.0; // the session's position by the engine's own count

    NoteDisplayData noteDisplay; // timbreView, timbreNoteClass, voice notes, stepFired

    InputAnalysis analysis;          // analysis window, pitch tracker, histories
    CaptureRecorder captureRecorder; // the cycle's input, kept in bounded memory

    MelodyGrid melodyGrid = MelodyGrid::silent();

    // The next cycle's melody, made in a block of the cycle's last step with
    // no step in it (a cycle's end has the most to do already), and what it
    // was made from: the generator's settings and the sequencer's seed before
    // and after. The cycle's end takes it when those are still the same, and
    // makes the melody anew otherwise.
    struct MelodyAhead
    {
        bool ready = false;
        MelodyGrid grid;
        std::array<float, (size_t) GeneratorParam::Offset + 1> settings {};
        juce::int64 seedBefore = 0, seedAfter = 0;
    } melodyAhead;
    bool clockActedThisBlock = false; // a step or the cycle's end came in this block
    bool timbreCopiedAhead = false;   // the renditions hold a copy of the next cut
    // This block already pays for other work (an analysis window, a step or
    // the cycle's end, something made ahead): the renditions leave to later
    // blocks what those can carry.
    bool blockIsBusy = false;

    // The cycle clock, which the analysis asks whether a window counts.
    CycleClock clock;
    struct ClockGate : InputAnalysis::WindowGate
    {
        explicit ClockGate (CycleClock& c) : clock (c) { }
        bool windowHeard (bool pitched) override { return clock.hearWindow (pitched); }
        CycleClock& clock;
    } clockGate { clock };

    CurrentTimbre timbre { captureChannels }; // the last sound cut from the input
    // The display's copy of a new timbre is made a channel a block, starting
    // two blocks after the capture (a cycle's end, and the next block's first
    // notes, have the most to do already), then published in the next block.
    int timbreViewDelay = 0;    // blocks still to wait
    int timbreViewChannel = -1; // the next channel to make, -1 when none is due
    void startTimbreView();
    void makeDueTimbreView();

    RenditionCache renditions;                     // the voices' resampled, looped sounds, shared
    RenditionCache::Source voiceSource;            // the timbre the voices start their notes with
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

    JUCE_DECLARE_NON_COPYABLE (Engine)
};
