// The clock part of a block: capture recording, due steps, and the cycle's end.
#include "processor/PluginProcessor.h"
#include "processor/ParameterIds.h"
#include "sequencer/Generator.h"

#include "sequencer/StepTiming.h"
#include "synth/LevelLaw.h"
#include "synth/SynthVoice.h"

namespace
{
constexpr float noteOnVelocity = 1.0f;
constexpr int firstVoiceChannel = 1;
constexpr int lastVoiceChannel = 5;

// Live parameter values for the generator, read at the moment it asks.
class LiveGeneratorParameters : public ParameterSource
{
public:
    explicit LiveGeneratorParameters (const Velisto_v3AudioProcessor& p) : processor (p) {}

    float get (GeneratorParam id) const override
    {
        switch (id)
        {
            case GeneratorParam::TimeSignatureTop: return processor.readParameter (ParameterIds::timeSignatureTop);
            case GeneratorParam::Root:             return processor.readParameter (ParameterIds::root);
            case GeneratorParam::Octave:           return processor.readParameter (ParameterIds::octave);
            case GeneratorParam::Range:            return processor.readParameter (ParameterIds::range);
            case GeneratorParam::Scale:            return processor.readParameter (ParameterIds::scale);
            case GeneratorParam::Voices:           return processor.readParameter (ParameterIds::voices);
            case GeneratorParam::Rudiment:         return processor.readParameter (ParameterIds::rudiment);
            case GeneratorParam::Chaos:            return processor.readParameter (ParameterIds::chaos);
            case GeneratorParam::Offset:           return processor.readParameter (ParameterIds::offset);
        }
        return 0.0f;
    }

private:
    const Velisto_v3AudioProcessor& processor;
};

class JuceRandomSource : public RandomSource
{
public:
    explicit JuceRandomSource (juce::Random& r) : random (r) {}
    int nextInt (int bound) override { return random.nextInt (bound); }
    float nextFloat() override { return random.nextFloat(); }

private:
    juce::Random& random;
};
}

void Velisto_v3AudioProcessor::runStepPlayback (juce::AudioBuffer<float>& buffer, int n)
{
    const int64_t cycleEndBound = (int64_t) cycleSteps * stepSamples + std::max (cycleDrift, 0);
    const int64_t advance = std::max<int64_t> (0, std::min<int64_t> (n, cycleEndBound - cyclePosition));

    recordCapture (buffer, n);

    for (int j = 0; j < cycleSteps; ++j)
    {
        const uint64_t bit = uint64_t { 1 } << (j % 64);
        if (cyclePosition >= (int64_t) j * stepSamples && (triggeredSteps & bit) == 0)
            fireStep (j);
    }

    // Once every step of the cycle has fired, none is left to work the drift
    // out again, and the tempo at its last step would hold the cycle's end
    // however the tempo moved after it: a brief dip to a very slow tempo kept
    // the answer silent for the whole of a cycle at that tempo. Until the
    // cycle ends, its end follows the tempo of the moment instead.
    const uint64_t everyStep = cycleSteps >= 64 ? ~uint64_t { 0 } : (uint64_t { 1 } << cycleSteps) - 1;
    if ((triggeredSteps & everyStep) == everyStep)
        updateCycleDrift();

    cyclePosition += advance;
    if (cyclePosition >= cycleLengthSamples (cycleSteps, stepSamples, cycleDrift))
        endCycle();
}

void Velisto_v3AudioProcessor::recordCapture (juce::AudioBuffer<float>& buffer, int n)
{
    const int channels = std::min (getTotalNumInputChannels(), buffer.getNumChannels());
    captureRecorder.record (buffer.getArrayOfReadPointers(), channels, n);
}

void Velisto_v3AudioProcessor::fireStep (int step)
{
    // Every voice takes this timbre for the notes it starts from now on; they
    // read it when they start one, so it is handed over once, not to each.
    const int note = timbreNote.load();
    if (note >= 0)
        voiceSource = { &timbreSample, note, timbreGeneration };

    if ((int) readParameter (ParameterIds::voices) >= 1)
    {
        for (int k = 1;; ++k)
        {
            const int cell = melodyGrid.cell (k, step);
            if (cell >= 0)
            {
                synth.allNotesOff (k, true);
                // Every free voice would take this pan; only the one that
                // takes the note ever plays with it (see voiceTakesNote).
                pendingPan = { k, (int) readParameter (ParameterIds::voices), readParameter (ParameterIds::separation) };
                synth.noteOn (k, cell, noteOnVelocity);
                playedNotes.noteStarted (samplesSincePrepare, k, cell);
                noteDisplay.setVoiceNoteClass (k - 1, cell % 12);
            }
            else if (cell == MelodyGrid::Stop)
            {
                synth.allNotesOff (k, true);
                playedNotes.noteEnded (samplesSincePrepare, k);
            }

            if (! (k + 1 <= (int) readParameter (ParameterIds::voices)))
                break;
        }
    }

    noteDisplay.setTimbreNoteClass (timbreNote.load() % 12);
    noteDisplay.raiseStepFired();

    triggeredSteps |= uint64_t { 1 } << (step % 64);
    updateCycleDrift();
}

void Velisto_v3AudioProcessor::updateCycleDrift()
{
    cycleDrift = ::cycleDrift (readParameter (ParameterIds::tempo),
                               (int) readParameter (ParameterIds::timeSignatureBottom),
                               (int) readParameter (ParameterIds::feel),
                               currentSampleRate, cycleSteps, stepSamples);
}

void Velisto_v3AudioProcessor::endCycle()
{
    triggeredSteps = 0;
    if (delayPhase)
    {
        analysis.dropOldestHistoryEntry();
        delayPhase = false;
    }
    melodyGrid = generateMelody();
    captureTimbre();
    ++repeatCount;
    startCycle();
}

MelodyGrid Velisto_v3AudioProcessor::generateMelody()
{
    LiveGeneratorParameters params (*this);
    JuceRandomSource random (sequencerRandom);
    return ::generateMelody (params, random);
}

void Velisto_v3AudioProcessor::captureTimbre()
{
    float* const* cut = timbreScratch.getArrayOfWritePointers();
    if (! captureRecorder.captureTimbre (cut))
        return;

    pendingTimbreNote.exchange (captureRecorder.stableRunNote());
    timbreNote.exchange (pendingTimbreNote.load());

    // Renditions of the old timbre still being worked on read the cache's
    // own copy of it, so the new one takes its place by a swap of the two
    // buffers (no copy); the next capture overwrites the old one in full.
    std::swap (timbreSample, timbreScratch);
    timbreGeneration = ++lastGeneration;

    startTimbreView();
}

void Velisto_v3AudioProcessor::startTimbreView()
{
    auto& view = noteDisplay.viewForWriting();
    if (timbreViewChannel >= 0)
    {
        // Cycles shorter than the wait: this capture's view is made at once,
        // so that the display cannot fall behind for good.
        makeTimbreView (timbreSample.getArrayOfReadPointers(), timbreSample.getNumChannels(), timbreSamples,
                        view.getArrayOfWritePointers());
        noteDisplay.markViewChanged();
        timbreViewChannel = -1;
        return;
    }
    timbreViewDelay = 2;
    timbreViewChannel = 0;
}

void Velisto_v3AudioProcessor::makeDueTimbreView()
{
    if (timbreViewChannel < 0)
        return;
    if (timbreViewDelay > 0)
    {
        --timbreViewDelay;
        return;
    }
    auto& view = noteDisplay.viewForWriting();
    const float* in[] = { timbreSample.getReadPointer (timbreViewChannel) };
    float* out[] = { view.getWritePointer (timbreViewChannel) };
    makeTimbreView (in, 1, timbreSamples, out);
    if (++timbreViewChannel >= timbreSample.getNumChannels())
    {
        timbreViewChannel = -1;
        noteDisplay.markViewChanged();
    }
}

void Velisto_v3AudioProcessor::startCycle()
{
    const int reps = (int) readParameter (ParameterIds::reps);
    if (repeatCount <= reps && analysis.anyPitchedEntry())
        repeatCount = 0;

    if (repeatCount >= reps)
    {
        delayPhase = true;
        analysis.clockRunning = false;
        melodyGrid = MelodyGrid::silent();
        repeatCount = 0;
        noteDisplay.clearStepFired();
    }

    for (int channel = firstVoiceChannel; channel <= lastVoiceChannel; ++channel)
        synth.allNotesOff (channel, true);
    playedNotes.allEnded (samplesSincePrepare);

    analysis.resetHistory();
    cyclePosition = 0;

    cycleTempo = readParameter (ParameterIds::tempo);
    cycleSteps = delayPhase ? 2 * (int) readParameter (ParameterIds::delay)
                            : 2 * (int) readParameter (ParameterIds::timeSignatureTop);
    stepSamples = stepLength (cycleTempo, (int) readParameter (ParameterIds::timeSignatureBottom),
                              (int) readParameter (ParameterIds::feel), currentSampleRate);

    captureRecorder.beginCycle (captureLengthSamples (cycleSteps, stepSamples), delayPhase);
}

void Velisto_v3AudioProcessor::matchDelayCycleToDelay()
{
    // The delay cycle was laid out when the clock last stopped (or at
    // prepare); a Delay, Tempo or Feel changed while Velisto waited for the
    // input counts from the moment it is heard. Nothing of this cycle has been
    // recorded or played yet.
    if (! delayPhase || cyclePosition != 0)
        return;
    cycleTempo = readParameter (ParameterIds::tempo);
    cycleSteps = 2 * (int) readParameter (ParameterIds::delay);
    stepSamples = stepLength (cycleTempo, (int) readParameter (ParameterIds::timeSignatureBottom),
                              (int) readParameter (ParameterIds::feel), currentSampleRate);
    captureRecorder.setCycleLength (captureLengthSamples (cycleSteps, stepSamples));
}

void Velisto_v3AudioProcessor::voiceTakesNote (juce::SynthesiserVoice& voice, bool wasFree)
{
    // A free voice was given the pan of the note's row just before it; one
    // taken from another note keeps the pan it had.
    if (wasFree)
        if (auto* synthVoice = dynamic_cast<SynthVoice*> (&voice))
            synthVoice->pan = voicePan (pendingPan.voiceCount, pendingPan.row, pendingPan.separation, synthVoice->pan);
}
