// The audio entry point, the host's side of a block: the blocks the host
// sends cut to the prepared size, the app's one input, the tempo follow and
// the block's settings; the engine does the rest.
#include "processor/PluginProcessor.h"
#include "processor/ParameterIds.h"

namespace
{
constexpr float defaultTempo = 100.0f;
}

void Velisto_v3AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();

    // A host that processes before it has prepared the plug-in gets silence:
    // there is no sample rate to work at yet.
    if (! engine.isPrepared())
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (ch), n);
        return;
    }

    if (runsAsApp)
        feedSilentSecondInputFromFirst (buffer, n);
    recorder.writeInput (buffer);

    // A block longer than the prepared size breaks the host's promise; it is
    // processed as the prepared-size blocks it holds, just as if the host had
    // sent those: everything sized for the prepared block (the capture's
    // recording, the voices' scratch, the mixer) then holds.
    const int preparedBlockSize = engine.maximumBlockSize();
    if (n > preparedBlockSize)
    {
        for (int start = 0; start < n; start += preparedBlockSize)
        {
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                            std::min (preparedBlockSize, n - start));
            processPreparedBlock (piece, midi);
        }
    }
    else
    {
        processPreparedBlock (buffer, midi);
    }
    recorder.writeOutput (buffer);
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
    // The host's position, asked once a block. The tempo follow may set
    // Tempo: the block's settings are read after it.
    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    if (auto* head = getPlayHead())
        position = head->getPosition();
    followHostTempo (position);
    auto settings = settingsNow();
    if (position.hasValue() && position->getIsPlaying())
        if (const auto quarterNote = position->getPpqPosition())
            settings.hostPosition
                = { *quarterNote, (float) position->getBpm().orFallback ((double) settings (ParameterIds::tempo)), true };
    engine.process (buffer, getTotalNumInputChannels(), midi, settings);
}

void Velisto_v3AudioProcessor::setTempoParameter (float bpm)
{
    if (auto* tempo = parameters.getParameter (ParameterIds::tempo))
        tempo->setValueNotifyingHost (tempo->convertTo0to1 (bpm));
}

void Velisto_v3AudioProcessor::followHostTempo (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position)
{
    float hostTempo = defaultTempo;
    if (position.hasValue())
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
