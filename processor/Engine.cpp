// The engine: its parts wired together at construction, sized at prepare, and
// one block's walk from the input to the output. The steps and the cycle's end
// are in StepPlayback.cpp.
#include "processor/Engine.h"
#include "synth/LevelLaw.h"
#include "synth/SoundTransforms.h"
#include "synth/SynthSound.h"
#include "synth/SynthVoice.h"

namespace
{
bool isUnity (float gain)
{
    return std::abs (gain - 1.0f) <= 0.000001f;
}

constexpr int numSynthVoices = 128;

// Longest history a cycle keeps entry by entry; about 25 minutes of input at
// 44.1 kHz. Longer cycles go on counting pitched windows and feeding the
// capture recorder, so nothing that decides the melody is lost.
constexpr std::size_t maxHistoryEntries = 1 << 16;

// Room for the voices' stored sounds (more are worked out as they play). An
// 8 MB arena keeps the worst block of the densest settings (a new timbre every
// cycle, every note far below it, 128 voices in a 5 s release, at 96 kHz in
// 64-sample blocks) near a fifth of its deadline; with 4 MB it reaches a
// quarter, as more voices work their sound out.
constexpr size_t renditionArenaFloats = 2 * 1024 * 1024;
// The lowest note a melody plays.
constexpr int lowestMelodyNote = 24;
// The loop search's transform grows with the longest sound; beyond this one
// (about seven octaves down, only reached at rates above 96 kHz) searches go
// without the screen.
constexpr int longestScreenedSound = timbreSamples * 256;

RenditionCache::Limits renditionLimits (double sampleRate)
{
    // The longest sound is the highest timbre the analysis can report at this
    // rate (and a little more) played as the lowest melody note.
    const int highest = InputAnalysis::highestNote (sampleRate) + 2;
    RenditionCache::Limits limits;
    limits.arenaFloats = renditionArenaFloats;
    limits.longestSound = std::min (transposedLength (timbreSamples, highest, lowestMelodyNote - highest), longestScreenedSound);
    limits.renditions = 256;
    // Every voice may play a different timbre's rendition while it is worked
    // on, and the next cut is copied ahead.
    limits.sourceCopies = numSynthVoices + 2;
    limits.sourceChannels = Engine::captureChannels;
    limits.sourceSamples = timbreSamples;
    limits.workers = 3;
    limits.sampleRate = sampleRate;
    return limits;
}
}

Engine::Engine()
{
    analysis.reserveHistory (maxHistoryEntries);
    analysis.maxHistoryEntries = maxHistoryEntries;
    analysis.windowGate = &clockGate;

    for (int i = 0; i < numSynthVoices; ++i)
    {
        auto* voice = new SynthVoice (renditions);
        voice->useSharedScratch (voiceScratch);
        voice->followEnvelope (&envelopeSettings);
        voice->followSource (&voiceSource);
        synth.addVoice (voice);
        synthVoices.push_back (voice);
    }
    synth.addSound (new SynthSound());
    synth.reserveVoiceRecord();

    captureRecorder.prepare (captureChannels, 512);
}

Engine::~Engine() = default;

void Engine::prepare (double sampleRate, int maximumBlockSize, int outputChannels, const Settings& settingsNow)
{
    const Settings* const previous = settings;
    settings = &settingsNow;

    currentSampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    preparedBlockSize = std::max (1, maximumBlockSize);
    preparedOutputChannels = std::max (1, outputChannels);
    playedNotes.allEnded (samplesProcessed(), blockPoint);
    samplesSincePrepare.store (0, std::memory_order_relaxed);
    ownQuarterNote = 0.0;
    loggedTempo = 0.0f;

    // The voices' sounds are sized for the rate: at another one, voices still
    // sounding stop, so that none reads a sound that is gone.
    if (! (renditionsRate == currentSampleRate))
    {
        synth.allNotesOff (0, false);
        renditions.prepare (renditionLimits (currentSampleRate));
        renditionsRate = currentSampleRate;
    }

    voiceScratch.setSize (preparedOutputChannels, preparedBlockSize);
    synth.setCurrentPlaybackSampleRate (currentSampleRate);
    for (auto* voice : synthVoices)
        voice->prepare (currentSampleRate, preparedBlockSize, preparedOutputChannels);

    dryWetMixer.prepare (currentSampleRate, preparedBlockSize, preparedOutputChannels);
    dryWetMixer.setMixingRule (juce::dsp::DryWetMixingRule::balanced);

    captureRecorder.prepare (captureChannels, preparedBlockSize);
    analysis.reserveBlock (preparedBlockSize);
    noteDisplay.prepareView (captureChannels, timbreSamples);

    startCycle();
    settings = previous;
}

void Engine::process (juce::AudioBuffer<float>& buffer, int inputChannels, juce::MidiBuffer& midi, const Settings& settingsNow)
{
    settings = &settingsNow;
    const int n = buffer.getNumSamples();
    if (sequencerSeedPending.load (std::memory_order_relaxed) && sequencerSeedPending.exchange (false))
        sequencerRandom.setSeed (sequencerSeed.load());

    // Where this block's notes fall in the session; the own count carries on
    // from the host's last position when its transport stops.
    const float tempo = readParameter (ParameterIds::tempo);
    blockPoint = settingsNow.hostPosition.fromHost ? settingsNow.hostPosition : SessionPoint { ownQuarterNote, tempo, false };
    ownQuarterNote = blockPoint.quarterNote + n * (double) blockPoint.bpm / 60.0 / currentSampleRate;
    // The kept answer's tempo map changes where the tempo did, not at the next note.
    if (blockPoint.bpm != loggedTempo)
    {
        playedNotes.tempoChanged (samplesProcessed(), blockPoint);
        loggedTempo = blockPoint.bpm;
    }

    const bool wasRunning = clock.isRunning();
    blockIsBusy = false;
    analyseInput (buffer, inputChannels);

    if (clock.isRunning())
    {
        if (! wasRunning)
            startListening();
        runStepPlayback (buffer, inputChannels, n);
    }
    // The loop points of the notes that sound, found a little at a time
    // before the voices reach them.
    // Only a short block leaves its share to the blocks after it: most long
    // blocks are busy (a window every 1 024 samples, a step every few
    // hundred), and leaving the work from most blocks piles it up at the
    // deadlines instead.
    constexpr int longestBlockThatDefers = 32;
    renditions.advance (n, blockIsBusy && n <= longestBlockThatDefers);

    noteDisplay.publishViewIfChanged();
    makeDueTimbreView();
    renderOutput (buffer, midi);
    samplesSincePrepare.store (samplesProcessed() + n, std::memory_order_relaxed);
    settings = nullptr;
}

void Engine::analyseInput (juce::AudioBuffer<float>& buffer, int inputChannels)
{
    const int n = buffer.getNumSamples();
    const float gain = levelToGain (readParameter (ParameterIds::pregain));
    if (! isUnity (gain))
        buffer.applyGain (0, n, gain);

    const int channels = std::min (inputChannels, buffer.getNumChannels());
    analysis.analyse (buffer.getArrayOfReadPointers(), channels, n, currentSampleRate);
    blockIsBusy = blockIsBusy || analysis.analysedAWindow();
    // The capture keeps what every window was heard as, beside its samples.
    for (const auto& heard : analysis.windowsHeard())
        captureRecorder.addHistoryEntry (heard.note, heard.confidence);
}

void Engine::renderOutput (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = buffer.getNumSamples();
    renderVoicesAndMix (buffer, n, midi);

    const float gain = levelToGain (readParameter (ParameterIds::volume));
    if (! isUnity (gain))
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), gain, n);
}

void Engine::renderVoicesAndMix (juce::AudioBuffer<float>& buffer, int n, juce::MidiBuffer& midi)
{
    if (n <= 0)
        return;
    const int channels = std::min (buffer.getNumChannels(), preparedOutputChannels);
    auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) channels).getSubBlock (0, (size_t) n);
    dryWetMixer.pushDrySamples (block);

    // Cleared through write pointers, not AudioBuffer::clear(): a buffer flagged
    // as clear would make later gain stages skip the mixed signal.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::clear (buffer.getWritePointer (ch), n);

    // Every voice follows these; each takes them as it renders this block.
    envelopeSettings.attack = readParameter (ParameterIds::attack);
    envelopeSettings.decay = readParameter (ParameterIds::decay);
    envelopeSettings.sustain = readParameter (ParameterIds::sustain);
    envelopeSettings.release = readParameter (ParameterIds::release);
    ++envelopeSettings.block;

    // A host sends no MIDI (the plug-in takes none): the voices render
    // straight away, without the synthesiser's search for MIDI events.
    if (midi.isEmpty())
        synth.renderVoicesOnly (buffer, 0, n);
    else
        synth.renderWithMidi (buffer, midi, 0, n);

    dryWetMixer.setWetMixProportion (readParameter (ParameterIds::mix));
    dryWetMixer.mixWetSamples (block);
}
