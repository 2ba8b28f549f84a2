#include "processor/PluginProcessor.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"
#include "processor/StateBlob.h"
#include "editor/PluginEditor.h"
#include "synth/SynthSound.h"
#include "synth/SynthVoice.h"

namespace
{
constexpr int numSynthVoices = 128;
constexpr int captureChannels = 2;

// Longest history a cycle keeps entry by entry; about 25 minutes of input at
// 44.1 kHz. Longer cycles go on counting pitched windows and feeding the
// capture recorder, so nothing that decides the melody is lost.
constexpr std::size_t maxHistoryEntries = 1 << 16;

// Room for the voices' sounds: every note down to five octaves below the
// captured one can be built without allocating, and about a hundred renditions
// of ordinary length stay cached.
constexpr size_t renditionArenaFloats = 2560 * 1024;
constexpr int longestPlannedSound = timbreSamples * 32;
constexpr int longestPreparedAhead = timbreSamples * 16;
}

Velisto_v3AudioProcessor::Velisto_v3AudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("Parameters"), createParameterLayout())
{
    static_assert (std::tuple_size_v<decltype (parameterValues)> == ParameterIds::count);
    for (int i = 0; i < ParameterIds::count; ++i)
        parameterValues[(size_t) i] = parameters.getRawParameterValue (ParameterIds::all[i]);

    analysis.reserveHistory (maxHistoryEntries);
    analysis.maxHistoryEntries = maxHistoryEntries;
    analysis.historyListener = &recorderFeed;

    renditions.prepare (renditionArenaFloats, longestPlannedSound, 256, longestPreparedAhead);
    for (int i = 0; i < numSynthVoices; ++i)
    {
        auto* voice = new SynthVoice (renditions);
        voice->useSharedScratch (voiceScratch);
        voice->followEnvelope (&envelopeSettings);
        synth.addVoice (voice);
        synthVoices.push_back (voice);
    }
    synth.addSound (new SynthSound());
    synth.reserveStealList();

    // Sized here so that no capture ever allocates on the audio thread.
    timbreScratch.setSize (captureChannels, timbreSamples);
    timbreSample.setSize (captureChannels, timbreSamples);
    upcomingTimbre.setSize (captureChannels, timbreSamples);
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

void Velisto_v3AudioProcessor::releaseResources()
{
}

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

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Velisto_v3AudioProcessor();
}
