#include "processor/PluginProcessor.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"
#include "processor/StateBlob.h"
#include "editor/PluginEditor.h"

Velisto_v3AudioProcessor::Velisto_v3AudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("Parameters"), createParameterLayout())
{
}

Velisto_v3AudioProcessor::~Velisto_v3AudioProcessor() = default;

float Velisto_v3AudioProcessor::readParameter (const char* parameterId) const noexcept
{
    // Every ID the code asks for exists; a missing one reads as 0 rather than crash.
    if (auto* value = parameters.getRawParameterValue (parameterId))
        return value->load (std::memory_order_relaxed);
    jassertfalse;
    return 0.0f;
}

void Velisto_v3AudioProcessor::prepareToPlay (double, int)
{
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

void Velisto_v3AudioProcessor::setTempoParameter (float bpm)
{
    if (auto* tempo = parameters.getParameter (ParameterIds::tempo))
        tempo->setValueNotifyingHost (tempo->convertTo0to1 (bpm));
}

void Velisto_v3AudioProcessor::followHostTempo()
{
    float hostTempo = 100.0f;
    if (auto* playHead = getPlayHead())
        if (const auto position = playHead->getPosition())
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
    else if (! (hostTempo == lastHostTempo) && hostTempo > 0.0f)
    {
        setTempoParameter (hostTempo);
        lastHostTempo = hostTempo;
    }
}

void Velisto_v3AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    followHostTempo();
    juce::ignoreUnused (buffer);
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
