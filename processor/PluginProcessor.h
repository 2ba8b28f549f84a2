#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The plug-in's audio processor: owns the parameter tree and every subsystem,
// and wires them together on the audio thread.
class Velisto_v3AudioProcessor : public juce::AudioProcessor
{
public:
    Velisto_v3AudioProcessor();
    ~Velisto_v3AudioProcessor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Velisto"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorValueTreeState& getParameters() noexcept { return parameters; }

    // Plain value of a parameter, read from its atomic at the moment of use.
    float readParameter (const char* parameterId) const noexcept;

private:
    void setTempoParameter (float bpm);
    void followHostTempo();

    juce::AudioProcessorValueTreeState parameters;

    // Tempo follow: touched by the audio thread, tempoSettled also by a state restore.
    std::atomic<bool> tempoSettled { false };
    float lastHostTempo = 100.0f;
    bool firstBlock = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Velisto_v3AudioProcessor)
};
