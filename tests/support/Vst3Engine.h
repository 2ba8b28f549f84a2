#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "tools/host/PluginHost.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <array>

// A host's audio engine reduced to its calls into a hosted VST3 plug-in: the
// processing setup, activation, processing on and off and the process call,
// made directly on the plug-in's interfaces in whatever order and from whatever
// thread a test chooses. JUCE's own host keeps these calls apart under a lock
// and skips process calls while the plug-in is inactive; a host's engine need
// not. The instance must be loaded, laid out for stereo and prepared (which
// activates it) by JUCE's host first.
class Vst3Engine
{
public:
    static constexpr int channels = 2;

    explicit Vst3Engine (juce::AudioPluginInstance& instance) : component (PluginHost::vst3Component (instance))
    {
        if (component != nullptr)
            component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, (void**) &processor);
    }

    ~Vst3Engine()
    {
        if (processor != nullptr)
            processor->release();
    }

    Vst3Engine (const Vst3Engine&) = delete;
    Vst3Engine& operator= (const Vst3Engine&) = delete;

    bool isConnected() const { return processor != nullptr; }

    bool setupProcessing (double sampleRate, int maxBlockSize)
    {
        Steinberg::Vst::ProcessSetup setup {};
        setup.processMode = Steinberg::Vst::kRealtime;
        setup.symbolicSampleSize = Steinberg::Vst::kSample32;
        setup.maxSamplesPerBlock = maxBlockSize;
        setup.sampleRate = sampleRate;
        return processor->setupProcessing (setup) == Steinberg::kResultOk;
    }

    bool setActive (bool active) { return component->setActive (active ? 1 : 0) == Steinberg::kResultOk; }

    // Hosts may leave setProcessing unimplemented, so only kResultOk and
    // kNotImplemented are answers.
    bool setProcessing (bool processing)
    {
        const auto result = processor->setProcessing (processing ? 1 : 0);
        return result == Steinberg::kResultOk || result == Steinberg::kNotImplemented;
    }

    // One process call: `input` (stereo, at least numSamples long from `start`)
    // in, the output into `output` (stereo, numSamples long). The context says
    // the transport plays at `tempo` from `position`.
    bool process (const juce::AudioBuffer<float>& input, int start, juce::AudioBuffer<float>& output,
                  int numSamples, double sampleRate, double tempo, juce::int64 position)
    {
        std::array<float*, channels> in {}, out {};
        for (int ch = 0; ch < channels; ++ch)
        {
            in[(size_t) ch] = const_cast<float*> (input.getReadPointer (ch, start));
            out[(size_t) ch] = output.getWritePointer (ch);
        }
        Steinberg::Vst::AudioBusBuffers inBus {}, outBus {};
        inBus.numChannels = outBus.numChannels = channels;
        inBus.channelBuffers32 = in.data();
        outBus.channelBuffers32 = out.data();

        Steinberg::Vst::ProcessContext context {};
        context.state = Steinberg::Vst::ProcessContext::kPlaying | Steinberg::Vst::ProcessContext::kTempoValid;
        context.sampleRate = sampleRate;
        context.tempo = tempo;
        context.projectTimeSamples = position;

        Steinberg::Vst::ProcessData data {};
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = numSamples;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.processContext = &context;
        return processor->process (data) == Steinberg::kResultOk;
    }

private:
    Steinberg::Vst::IComponent* component = nullptr; // owned by the instance
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
};
