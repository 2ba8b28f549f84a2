#pragma once

#include "tools/host/BusLayouts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace Steinberg::Vst
{
class IComponent;
}

// Loads the built Velisto.vst3 through JUCE's VST3 hosting, the way a DAW does.
namespace PluginHost
{
    // Path of the bundle this build produced.
    juce::String builtBundlePath();

    // The description a host reads when it scans the bundle; false if nothing was found.
    bool describe (const juce::String& bundlePath, juce::PluginDescription& result, juce::String& error);

    // A new instance, prepared by the caller. Null with an error text on failure.
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& bundlePath,
                                                     double sampleRate, int blockSize,
                                                     juce::String& error);

    class FixedTempoPlayHead;

    // A parameter by the name a host shows (the plug-in's names are its IDs).
    juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& processor, const juce::String& name);

    // Runs the input through a hosted instance block by block, as a host does:
    // the layout follows the input's channel count, the instance is prepared for
    // the rate and block size, and the play head follows the position. The
    // progress callback, if any, hears the fraction done after every block.
    juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input,
                                     int blockSize, double sampleRate, FixedTempoPlayHead& playHead,
                                     const std::function<void (double)>& progress = {});

    // The VST3 component's state as the plug-in saves it (its blob and the
    // wrapper's data after it), out of a hosted instance's saved state.
    bool extractComponentState (juce::AudioPluginInstance& instance, juce::MemoryBlock& componentState);

    // Loads a .vstpreset file's contents into a hosted VST3 instance with the
    // VST3 SDK's preset loader, as hosts load one. False when it refuses it.
    bool loadPresetFile (juce::AudioPluginInstance& instance, const juce::MemoryBlock& presetFile);

    // The plug-in's own state blob ("VC2!" ...) out of a hosted instance's saved state.
    bool extractPluginState (juce::AudioPluginInstance& instance, juce::MemoryBlock& blob);

    // Restores a plug-in state blob into a hosted instance, wrapped as a host would save it.
    void restorePluginState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& blob);

    // The VST3 component behind a hosted instance, or null for another format.
    Steinberg::Vst::IComponent* vst3Component (juce::AudioPluginInstance& instance);

    // Asks a hosted Velisto for one of its tool interfaces (processor/ToolInterfaces.h)
    // through its VST3 component: the interface, to be released by the caller,
    // or null for another plug-in or an older Velisto.
    void* queryToolInterface (juce::AudioPluginInstance& instance, const char* interfaceId);

    // Fixes a hosted Velisto's sequencer seed; false when it offers no way to.
    bool setSequencerSeed (juce::AudioPluginInstance& instance, juce::int64 seed);

    // A play head that reports a fixed tempo, or none at all when the tempo is
    // empty, and a playing transport: its position in samples, and in quarter
    // notes from the start when it knows the rate (render sets it). It may
    // change its tempo once, to changedBpm from changeSample on.
    class FixedTempoPlayHead : public juce::AudioPlayHead
    {
    public:
        std::optional<double> bpm { 100.0 };
        juce::int64 samplePosition = 0;
        double sampleRate = 0.0;
        juce::int64 changeSample = -1; // none
        double changedBpm = 0.0;

        juce::Optional<PositionInfo> getPosition() const override;
    };
}
