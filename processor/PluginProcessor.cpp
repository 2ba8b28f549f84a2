#include "processor/PluginProcessor.h"
#include "processor/ToolInterfacesAccess.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"
#include "processor/StateBlob.h"
#include "editor/PluginEditor.h"
#include "synth/SynthSound.h"
#include "synth/SoundTransforms.h"
#include "synth/SynthVoice.h"

namespace
{
constexpr int numSynthVoices = 128;
constexpr int captureChannels = 2;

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
    // Every voice may play a different timbre's rendition while it is worked on.
    limits.sourceCopies = numSynthVoices + 1;
    limits.sourceChannels = captureChannels;
    limits.sourceSamples = timbreSamples;
    limits.workers = 3;
    limits.sampleRate = sampleRate;
    return limits;
}
}

Velisto_v3AudioProcessor::Velisto_v3AudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("Parameters"), createParameterLayout())
{
    toolInterfaces = std::make_unique<ToolInterfacesAccess> (
        playedNotes, [this] (juce::int64 seed) { setSequencerSeed (seed); }, [this] { return getSequencerSeed(); });

    static_assert (std::tuple_size_v<decltype (parameterValues)> == ParameterIds::count);
    for (int i = 0; i < ParameterIds::count; ++i)
        parameterValues[(size_t) i] = parameters.getRawParameterValue (ParameterIds::all[i]);

    analysis.reserveHistory (maxHistoryEntries);
    analysis.maxHistoryEntries = maxHistoryEntries;
    analysis.historyListener = &recorderFeed;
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
    synth.setStartListener (this);

    // Sized here so that no capture ever allocates on the audio thread.
    timbreScratch.setSize (captureChannels, timbreSamples);
    timbreSample.setSize (captureChannels, timbreSamples);
    captureRecorder.prepare (captureChannels, 512);
}

Velisto_v3AudioProcessor::~Velisto_v3AudioProcessor() = default;

float Velisto_v3AudioProcessor::readParameter (const char* parameterId) const noexcept
{
    // The processor's own code passes the constants of ParameterIds, found by
    // address; any other spelling of an ID takes the tree's lookup.
    for (int i = 0; i < ParameterIds::count; ++i)
        if (ParameterIds::all[i] == parameterId && parameterValues[(size_t) i] != nullptr)
            return parameterValues[(size_t) i]->load (std::memory_order_relaxed);

    // Every ID the code asks for exists; a missing one reads as 0 rather than crash.
    if (auto* value = parameters.getRawParameterValue (parameterId))
        return value->load (std::memory_order_relaxed);
    jassertfalse;
    return 0.0f;
}

void Velisto_v3AudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    currentSampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    preparedBlockSize = std::max (1, maximumExpectedSamplesPerBlock);
    preparedOutputChannels = std::max (1, getTotalNumOutputChannels());
    // The app's audio device starts again whenever its inputs change.
    secondInputHeard = false;
    playedNotes.allEnded (samplesSincePrepare);
    samplesSincePrepare = 0;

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
    noteDisplay.prepareView (captureChannels, timbreSamples);

    startCycle();
}

void Velisto_v3AudioProcessor::releaseResources() { }

bool Velisto_v3AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessorEditor* Velisto_v3AudioProcessor::createEditor()
{
    return new Velisto_v3AudioProcessorEditor (*this);
}

void Velisto_v3AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    writeStateBlob (parameters, destData);
}

void Velisto_v3AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (readStateBlob (parameters, data, sizeInBytes))
        tempoSettled.store (true);
}

int32_t Velisto_v3AudioProcessor::queryIAudioProcessor (const Steinberg::TUID iid, void** obj)
{
    return toolInterfaces->queryInterface (iid, obj);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Velisto_v3AudioProcessor();
}
