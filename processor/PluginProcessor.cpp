/*
 * Wires the plug-in together. The constructor builds the parameter state from the table's layout,
 * caches each parameter's raw value pointer in table order, exposes the engine's played notes and
 * sequencer seed through the tool interfaces, and starts a 200 ms timer that collects the answer
 * history. prepareToPlay hands the engine the current values. State is saved and loaded through
 * the state blob helpers, and only a successful load sets tempoSettled.
 */
#include "processor/PluginProcessor.h"
#include "processor/ToolInterfacesAccess.h"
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
    // The seed setter and getter passed here forward to engine through this processor.
    toolInterfaces = std::make_unique<ToolInterfacesAccess> (
        engine.getPlayedNotes(), [this] (juce::int64 seed) { engine.setSequencerSeed (seed); },
        [this] { return engine.getSequencerSeed(); });

    // parameterValues[i] is the table's parameter i, which readParameter and settingsNow rely on.
    for (int i = 0; i < ParameterIds::count; ++i)
        parameterValues[(size_t) i] = parameters.getRawParameterValue (ParameterIds::all[(size_t) i]);

    // Drained five times a second, the record (4096 events) never fills.
    struct Collector : juce::Timer
    {
        // The timer starts with the Collector and stops when answerCollector destroys it.
        explicit Collector (Velisto_v3AudioProcessor& p) : processor (p) { startTimer (200); }
        void timerCallback() override { processor.collectAnswer(); }
        Velisto_v3AudioProcessor& processor;
    };
    answerCollector = std::make_unique<Collector> (*this);
}

Velisto_v3AudioProcessor::~Velisto_v3AudioProcessor() = default;

const AnswerHistory& Velisto_v3AudioProcessor::collectAnswer()
{
    // Collects only once the engine is prepared, since collect is given its sample rate.
    if (engine.isPrepared())
        answerHistory.collect (engine.getPlayedNotes(), engine.sampleRate());
    return answerHistory;
}

juce::MidiFile Velisto_v3AudioProcessor::answerAsMidiFile()
{
    collectAnswer();
    // Falls back to 44100 Hz when unprepared; the time signature's top and bottom are cast to
    // whole numbers for the file.
    return answerHistory.toMidiFile (engine.samplesProcessed(), engine.isPrepared() ? engine.sampleRate() : 44100.0,
                                     (int) readParameter (ParameterIds::timeSignatureTop),
                                     (int) readParameter (ParameterIds::timeSignatureBottom));
}

void Velisto_v3AudioProcessor::forgetAnswer()
{
    collectAnswer();
    answerHistory.forget();
}

float Velisto_v3AudioProcessor::readParameter (const char* parameterId) const noexcept
{
    // Every ID the code asks for exists; a missing one reads as 0 rather than crash.
    const int index = ParameterIds::indexOf (parameterId);
    jassert (index >= 0);
    // With assertions off, an unknown ID reads 0.
    return index >= 0 ? parameterValues[(size_t) index]->load (std::memory_order_relaxed) : 0.0f;
}

void Velisto_v3AudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // The app's audio device starts again whenever its inputs change.
    secondInputHeard = false;
    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock, getTotalNumOutputChannels(), settingsNow());
}

Engine::Settings Velisto_v3AudioProcessor::settingsNow() const noexcept
{
    Engine::Settings settings;
    // Copies as many values as Settings holds, in the same table order as parameterValues; each is
    // a separate relaxed load.
    for (size_t i = 0; i < settings.values.size(); ++i)
        settings.values[i] = parameterValues[i]->load (std::memory_order_relaxed);
    return settings;
}

void Velisto_v3AudioProcessor::releaseResources() { }

bool Velisto_v3AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Only mono or stereo output is accepted, and the input must match it, so stereo in with mono
    // out is refused.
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
    // tempoSettled is raised only when the blob was read successfully.
    if (readStateBlob (parameters, data, sizeInBytes))
        tempoSettled.store (true);
}

int32_t Velisto_v3AudioProcessor::queryIAudioProcessor (const Steinberg::TUID iid, void** obj)
{
    // Every interface query is answered by toolInterfaces.
    return toolInterfaces->queryInterface (iid, obj);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Velisto_v3AudioProcessor();
}
