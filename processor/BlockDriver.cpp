// The audio entry point: tempo follow, input analysis, step playback and output.
#include "processor/PluginProcessor.h"
#include "processor/ParameterIds.h"
#include "synth/LevelLaw.h"
#include "synth/SynthVoice.h"

namespace
{
constexpr float defaultTempo = 100.0f;

bool isUnity (float gain)
{
    return std::abs (gain - 1.0f) <= 0.000001f;
}
}

void Velisto_v3AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();

    // A host that processes before it has prepared the plug-in gets silence:
    // there is no sample rate to work at yet.
    if (preparedBlockSize <= 0)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (ch), n);
        return;
    }

    if (runsAsApp)
        feedSilentSecondInputFromFirst (buffer, n);

    // A block longer than the prepared size breaks the host's promise; it is
    // processed as the prepared-size blocks it holds, just as if the host had
    // sent those: everything sized for the prepared block (the capture's
    // recording, the voices' scratch, the mixer) then holds.
    if (n > preparedBlockSize)
    {
        for (int start = 0; start < n; start += preparedBlockSize)
        {
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                            std::min (preparedBlockSize, n - start));
            processPreparedBlock (piece, midi);
        }
        return;
    }
    processPreparedBlock (buffer, midi);
}

void Velisto_v3AudioProcessor::feedSilentSecondInputFromFirst (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    if (secondInputHeard.load (std::memory_order_relaxed) || getTotalNumInputChannels() < 2 || buffer.getNumChannels() < 2)
        return;
    const float* second = buffer.getReadPointer (1);
    for (int i = 0; i < n; ++i)
    {
        if (second[i] != 0.0f)
        {
            secondInputHeard.store (true, std::memory_order_relaxed);
            return;
        }
    }
    buffer.copyFrom (1, 0, buffer, 0, 0, n);
}

void Velisto_v3AudioProcessor::processPreparedBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = buffer.getNumSamples();
    if (sequencerSeedPending.load (std::memory_order_relaxed) && sequencerSeedPending.exchange (false))
        sequencerRandom.setSeed (sequencerSeed.load());
    followHostTempo();
    const bool wasRunning = clock.isRunning();
    analyseInput (buffer);

    if (clock.isRunning())
    {
        if (! wasRunning)
            startListening();
        runStepPlayback (buffer, n);
    }
    // The loop points of the notes that sound, found a little at a time
    // before the voices reach them.
    renditions.advance (n);

    noteDisplay.publishViewIfChanged();
    makeDueTimbreView();
    renderOutput (buffer, midi);
    samplesSincePrepare += n;
}

void Velisto_v3AudioProcessor::setTempoParameter (float bpm)
{
    if (auto* tempo = parameters.getParameter (ParameterIds::tempo))
        tempo->setValueNotifyingHost (tempo->convertTo0to1 (bpm));
}

void Velisto_v3AudioProcessor::followHostTempo()
{
    float hostTempo = defaultTempo;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm())
                hostTempo = (float) *bpm;

    if (firstBlock)
    {
        if (! tempoSettled.load())
        {
            if (hostTempo > 0.0f)
            {
                setTempoParameter (hostTempo);
                lastHostTempo = hostTempo;
            }
            tempoSettled.store (true);
        }
        else
        {
            lastHostTempo = hostTempo;
        }
        firstBlock = false;
    }
    else if (! (hostTempo == lastHostTempo) && hostTempo > 0.0f) // NaN counts as a change, but is not above 0
    {
        setTempoParameter (hostTempo);
        lastHostTempo = hostTempo;
    }
}

void Velisto_v3AudioProcessor::analyseInput (juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    const float gain = levelToGain (readParameter (ParameterIds::pregain));
    if (! isUnity (gain))
        buffer.applyGain (0, n, gain);

    const int channels = std::min (getTotalNumInputChannels(), buffer.getNumChannels());
    analysis.analyse (buffer.getArrayOfReadPointers(), channels, n, currentSampleRate);
}

void Velisto_v3AudioProcessor::renderOutput (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = buffer.getNumSamples();
    renderVoicesAndMix (buffer, n, midi);

    const float gain = levelToGain (readParameter (ParameterIds::volume));
    if (! isUnity (gain))
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), gain, n);
}

void Velisto_v3AudioProcessor::renderVoicesAndMix (juce::AudioBuffer<float>& buffer, int n, juce::MidiBuffer& midi)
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
