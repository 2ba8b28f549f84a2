// The engine's clock part of a block: capture recording, due steps, and the cycle's end.
#include "processor/Engine.h"
#include "processor/ParameterIds.h"
#include "sequencer/CycleClock.h"
#include "sequencer/Generator.h"
#include "sequencer/StepTiming.h"
#include "synth/LevelLaw.h"
#include "synth/SynthVoice.h"

#include <array>
#include <limits>

namespace
{
constexpr float noteOnVelocity = 1.0f;
constexpr int firstVoiceChannel = 1;
constexpr int lastVoiceChannel = 5;

// The block's settings for the generator, looked up once: it asks for some
// of them at every step of every voice.
class BlockGeneratorParameters : public ParameterSource
{
public:
    // Indexed by GeneratorParam, whose last value is Offset.
    using Values = std::array<float, (size_t) GeneratorParam::Offset + 1>;

    explicit BlockGeneratorParameters (const Engine::Settings& settings)
    {
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = lookUp (settings, (GeneratorParam) i);
    }

    float get (GeneratorParam id) const override
    {
        const auto index = (size_t) id;
        return index < all.size() ? all[index] : 0.0f;
    }

    const Values& values() const noexcept { return all; }

private:
    static float lookUp (const Engine::Settings& settings, GeneratorParam id)
    {
        switch (id)
        {
            case GeneratorParam::TimeSignatureTop: return settings (ParameterIds::timeSignatureTop);
            case GeneratorParam::Root: return settings (ParameterIds::root);
            case GeneratorParam::Octave: return settings (ParameterIds::octave);
            case GeneratorParam::Range: return settings (ParameterIds::range);
            case GeneratorParam::Scale: return settings (ParameterIds::scale);
            case GeneratorParam::Voices: return settings (ParameterIds::voices);
            case GeneratorParam::Rudiment: return settings (ParameterIds::rudiment);
            case GeneratorParam::Chaos: return settings (ParameterIds::chaos);
            case GeneratorParam::Offset: return settings (ParameterIds::offset);
        }
        return 0.0f;
    }

    Values all {};
};

class JuceRandomSource : public RandomSource
{
public:
    explicit JuceRandomSource (juce::Random& r) : random (r) { }
    int nextInt (int bound) override { return random.nextInt (bound); }
    float nextFloat() override { return random.nextFloat(); }

private:
    juce::Random& random;
};
}

CycleClock::Timing Engine::clockTiming() const
{
    CycleClock::Timing timing;
    timing.tempo = readParameter (ParameterIds::tempo);
    timing.timeSignatureTop = (int) readParameter (ParameterIds::timeSignatureTop);
    timing.timeSignatureBottom = (int) readParameter (ParameterIds::timeSignatureBottom);
    timing.feel = (int) readParameter (ParameterIds::feel);
    timing.delay = (int) readParameter (ParameterIds::delay);
    timing.sampleRate = currentSampleRate;
    return timing;
}

void Engine::runStepPlayback (juce::AudioBuffer<float>& buffer, int inputChannels, int n)
{
    recordCapture (buffer, inputChannels, n);
    clockActedThisBlock = false;
    clock.runBlock (n, clockTiming(), *this);
    blockIsBusy = blockIsBusy || clockActedThisBlock;

    // A new seed makes what was made ahead of no use.
    if (melodyAhead.ready && sequencerRandom.getSeed() != melodyAhead.seedBefore)
        melodyAhead.ready = false;
    const bool inLastStep = clock.position() >= (int64_t) (clock.steps() - 1) * clock.stepSamples();
    if (clock.isRunning() && ! clockActedThisBlock && ! melodyAhead.ready && inLastStep)
    {
        makeMelodyAhead();
        blockIsBusy = true;
    }

    // The next cut, once made ahead, is copied for the renditions in a block
    // without a step, rather than by the first notes that play it.
    if (! clockActedThisBlock && ! timbreCopiedAhead && timbre.isNextReady (captureRecorder))
    {
        renditions.copyAhead ({ &timbre.nextSound(), captureRecorder.stableRunNote(), timbre.generation() + 1 });
        timbreCopiedAhead = true;
        blockIsBusy = true;
    }
}

void Engine::recordCapture (juce::AudioBuffer<float>& buffer, int inputChannels, int n)
{
    const int channels = std::min (inputChannels, buffer.getNumChannels());
    captureRecorder.record (buffer.getArrayOfReadPointers(), channels, n);
    timbre.captureAhead (captureRecorder, n);
}

void Engine::stepDue (int step)
{
    clockActedThisBlock = true;
    // Every voice takes this timbre for the notes it starts from now on; they
    // read it when they start one, so it is handed over once, not to each.
    const int note = timbre.note();
    if (note >= 0)
        voiceSource = { &timbre.sound(), note, timbre.generation() };

    if ((int) readParameter (ParameterIds::voices) >= 1)
    {
        for (int k = 1;; ++k)
        {
            const int cell = melodyGrid.cell (k, step);
            if (cell >= 0)
            {
                synth.allNotesOff (k, true);
                // The row's place in the stereo field, for a free voice that
                // takes the note (one taken from another note keeps its own).
                const float pan = voicePan ((int) readParameter (ParameterIds::voices), k,
                                            readParameter (ParameterIds::separation), std::numeric_limits<float>::quiet_NaN());
                synth.noteOn (k, cell, noteOnVelocity, pan);
                playedNotes.noteStarted (samplesProcessed(), k, cell, blockPoint);
                noteDisplay.setVoiceNote (k - 1, cell);
            }
            else if (cell == MelodyGrid::Stop)
            {
                synth.allNotesOff (k, true);
                playedNotes.noteEnded (samplesProcessed(), k, blockPoint);
            }

            if (! (k + 1 <= (int) readParameter (ParameterIds::voices)))
                break;
        }
    }

    noteDisplay.setTimbreNoteClass (timbre.note() % 12);
    noteDisplay.raiseStepFired();
}

void Engine::cycleEnded()
{
    clockActedThisBlock = true;
    if (clock.isDelayCycle())
        analysis.dropOldestHistoryEntry();
    melodyGrid = generateMelody();
    captureTimbre();
    const bool stopped = clock.finishCycle ((int) readParameter (ParameterIds::reps), analysis.anyPitchedEntry(), clockTiming());
    beginCycle (stopped);
}

MelodyGrid Engine::generateMelody()
{
    BlockGeneratorParameters params (*settings);
    const bool madeAhead
        = melodyAhead.ready && melodyAhead.settings == params.values() && melodyAhead.seedBefore == sequencerRandom.getSeed();
    melodyAhead.ready = false;
    if (madeAhead)
    {
        // What generating it now would do, to the melody and to the seed.
        sequencerRandom.setSeed (melodyAhead.seedAfter);
        return melodyAhead.grid;
    }
    JuceRandomSource random (sequencerRandom);
    return ::generateMelody (params, random);
}

void Engine::makeMelodyAhead()
{
    BlockGeneratorParameters params (*settings);
    melodyAhead.seedBefore = sequencerRandom.getSeed();
    JuceRandomSource random (sequencerRandom);
    melodyAhead.grid = ::generateMelody (params, random);
    melodyAhead.seedAfter = sequencerRandom.getSeed();
    sequencerRandom.setSeed (melodyAhead.seedBefore);
    melodyAhead.settings = params.values();
    melodyAhead.ready = true;
}

void Engine::captureTimbre()
{
    const bool taken = timbre.takeFrom (captureRecorder);
    // A copy made ahead for a cut not taken would carry the generation of
    // another one. (One taken is held until the next is made ahead: the
    // cycle's first notes find it.)
    if (timbreCopiedAhead && ! taken)
        renditions.copyAhead ({});
    timbreCopiedAhead = false;
    if (taken)
        startTimbreView();
}

void Engine::startTimbreView()
{
    auto& view = noteDisplay.viewForWriting();
    if (timbreViewChannel >= 0)
    {
        // Cycles shorter than the wait: this capture's view is made at once,
        // so that the display cannot fall behind for good.
        makeTimbreView (timbre.sound().getArrayOfReadPointers(), timbre.sound().getNumChannels(), timbreSamples,
                        view.getArrayOfWritePointers());
        noteDisplay.markViewChanged();
        timbreViewChannel = -1;
        return;
    }
    timbreViewDelay = 2;
    timbreViewChannel = 0;
}

void Engine::makeDueTimbreView()
{
    if (timbreViewChannel < 0)
        return;
    if (timbreViewDelay > 0)
    {
        --timbreViewDelay;
        return;
    }
    auto& view = noteDisplay.viewForWriting();
    const float* in[] = { timbre.sound().getReadPointer (timbreViewChannel) };
    float* out[] = { view.getWritePointer (timbreViewChannel) };
    makeTimbreView (in, 1, timbreSamples, out);
    if (++timbreViewChannel >= timbre.sound().getNumChannels())
    {
        timbreViewChannel = -1;
        noteDisplay.markViewChanged();
    }
}

void Engine::startCycle()
{
    // The recording starts again, and with it the cut made ahead.
    if (timbreCopiedAhead)
        renditions.copyAhead ({});
    timbreCopiedAhead = false;
    const bool stopped = clock.startCycle ((int) readParameter (ParameterIds::reps), analysis.anyPitchedEntry(), clockTiming());
    beginCycle (stopped);
}

void Engine::beginCycle (bool clockStopped)
{
    if (clockStopped)
    {
        melodyGrid = MelodyGrid::silent();
        noteDisplay.clearStepFired();
    }

    for (int channel = firstVoiceChannel; channel <= lastVoiceChannel; ++channel)
        synth.allNotesOff (channel, true);
    playedNotes.allEnded (samplesProcessed(), blockPoint);

    analysis.resetHistory();
    captureRecorder.beginCycle (clock.captureLength(), clock.isDelayCycle());
}

void Engine::startListening()
{
    // The clock has just started: nothing of its delay cycle has been
    // recorded yet, so the capture takes the cycle's new length.
    clock.startListening (clockTiming());
    captureRecorder.setCycleLength (clock.captureLength());
}
