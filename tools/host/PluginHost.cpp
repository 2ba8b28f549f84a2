/*
 * Wraps JUCE's VST3 hosting for test tools. describe scans a bundle and keeps its first
 * description, and load rescans it to create an instance. render drives an instance block by
 * block, moving a FixedTempoPlayHead before each block. The state helpers read the host's saved
 * XML, whose IComponent child holds the component state as base64, and cut the plug-in's own blob
 * out of it. Tool interfaces are reached through the VST3 component's queryInterface.
 */
#include "tools/host/PluginHost.h"
#include "processor/ToolInterfaces.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <cstring>

#ifndef VELISTO_BUNDLE_PATH
 #define VELISTO_BUNDLE_PATH ""
#endif

namespace PluginHost
{
juce::String builtBundlePath()
{
    // The value is the VELISTO_BUNDLE_PATH macro given at compile time, or empty when the build
    // gives none.
    return VELISTO_BUNDLE_PATH;
}

static juce::String innerModulePath (const juce::String& bundlePath)
{
    // JUCE's scanner takes the bundle folder on Linux and the inner DLL on Windows.
   #if JUCE_WINDOWS
    const juce::File bundle (bundlePath);
    if (bundle.isDirectory())
        return bundle.getChildFile ("Contents/x86_64-win/" + bundle.getFileName()).getFullPathName();
   #endif
    return bundlePath;
}

bool describe (const juce::String& bundlePath, juce::PluginDescription& result, juce::String& error)
{
    if (! juce::File (bundlePath).exists())
    {
        error = "no plug-in at " + bundlePath;
        return false;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, innerModulePath (bundlePath));
    if (found.isEmpty())
    {
        error = "the file at " + bundlePath + " holds no VST3 plug-in that this host can load";
        return false;
    }
    // When the module holds several plug-ins, only the first description is kept.
    result = *found.getFirst();
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& bundlePath,
                                                 double sampleRate, int blockSize,
                                                 juce::String& error)
{
    juce::PluginDescription description;
    if (! describe (bundlePath, description, error))
        return nullptr;

    juce::VST3PluginFormat format;
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
    // The format may fail without a message, so this makes sure a null result never comes with an
    // empty error.
    if (instance == nullptr && error.isEmpty())
        error = "the plug-in at " + bundlePath + " could not be instantiated";
    return instance;
}

// Only an exact match of the name cut to 64 characters counts. The first match wins, and null
// means none.
juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* p : processor.getParameters())
        if (p->getName (64) == name)
            return p;
    return nullptr;
}

juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input,
                                 int blockSize, double sampleRate, FixedTempoPlayHead& playHead,
                                 const std::function<void (double)>& progress)
{
    const int channels = input.getNumChannels();
    instance.setBusesLayout (layoutFor (channels));
    instance.setPlayHead (&playHead);
    playHead.sampleRate = sampleRate;
    instance.setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance.prepareToPlay (sampleRate, blockSize);

    const int length = input.getNumSamples();
    juce::AudioBuffer<float> output (channels, length);
    // Allocated once at full size. Processing is in place, so after processBlock this buffer holds
    // the output.
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += blockSize)
    {
        const int n = std::min (blockSize, length - start);
        // The last short block shrinks without reallocating: a length of 1000 with blockSize 512
        // gives blocks of 512 and 488, and progress 0.512 then 1.0.
        block.setSize (channels, n, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);
        playHead.samplePosition = start;
        instance.processBlock (block, midi);
        // Any MIDI the plug-in wrote is dropped, so every block starts with an empty buffer.
        midi.clear();
        for (int ch = 0; ch < channels; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
        if (progress)
            progress ((double) (start + n) / length);
    }
    return output;
}

Steinberg::Vst::IComponent* vst3Component (juce::AudioPluginInstance& instance)
{
    struct FindComponent : juce::ExtensionsVisitor
    {
        // getExtensions calls this only for a VST3 instance, so for other formats found stays
        // null.
        void visitVST3Client (const VST3Client& client) override { found = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* found = nullptr;
    } visitor;
    instance.getExtensions (visitor);
    return visitor.found;
}

void* queryToolInterface (juce::AudioPluginInstance& instance, const char* interfaceId)
{
    auto* component = vst3Component (instance);
    void* result = nullptr;
    // The id string is passed as the VST3 interface id. On success the component has added a
    // reference, which the caller releases.
    if (component == nullptr || component->queryInterface (interfaceId, &result) != Steinberg::kResultOk)
        return nullptr;
    return result;
}

bool setSequencerSeed (juce::AudioPluginInstance& instance, juce::int64 seed)
{
    auto* seeds = static_cast<ISequencerSeed*> (queryToolInterface (instance, sequencerSeedIid));
    if (seeds == nullptr)
        return false;
    seeds->setSequencerSeed (seed);
    seeds->release();
    return true;
}

bool extractComponentState (juce::AudioPluginInstance& instance, juce::MemoryBlock& componentState)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    // The host state is XML in JUCE's binary form; anything else gives null here and false below.
    const auto outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = outer != nullptr ? outer->getChildByName ("IComponent") : nullptr;
    if (component == nullptr)
        return false;
    componentState.fromBase64Encoding (component->getAllSubText());
    return ! componentState.isEmpty();
}

bool loadPresetFile (juce::AudioPluginInstance& instance, const juce::MemoryBlock& presetFile)
{
    struct Load : juce::ExtensionsVisitor
    {
        explicit Load (const juce::MemoryBlock& fileToLoad) : file (fileToLoad) {}
        // The visitor runs inside getExtensions, so the referenced file outlives it. loaded stays
        // false for a non-VST3 instance.
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (file); }
        const juce::MemoryBlock& file;
        bool loaded = false;
    } visitor (presetFile);
    instance.getExtensions (visitor);
    return visitor.loaded;
}

bool extractPluginState (juce::AudioPluginInstance& instance, juce::MemoryBlock& blob)
{
    juce::MemoryBlock componentState;
    if (! extractComponentState (instance, componentState))
        return false;

    // The wrapper appends its own data after the plug-in's blob: keep the blob alone.
    const auto* bytes = static_cast<const uint8_t*> (componentState.getData());
    const size_t size = componentState.getSize();
    for (size_t offset = 0; offset + 9 <= size; ++offset)
    {
        if (std::memcmp (bytes + offset, "VC2!", 4) != 0)
            continue;
        // The four bytes after the marker are a little-endian length: bytes 10 00 00 00 give 16,
        // so 9 + 16 = 25 bytes are copied.
        const uint32_t length = (uint32_t) bytes[offset + 4] | ((uint32_t) bytes[offset + 5] << 8)
                              | ((uint32_t) bytes[offset + 6] << 16) | ((uint32_t) bytes[offset + 7] << 24);
        // The sum is taken in 64 bits, so a huge length cannot wrap. Only the first marker is
        // tried, and one running past the end fails.
        if ((uint64_t) offset + 9 + length > size)
            return false;
        blob.replaceAll (bytes + offset, 9 + (size_t) length);
        return true;
    }
    return false;
}

void restorePluginState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& blob)
{
    // Builds the shape that extractComponentState reads: a root element with an IComponent child
    // holding the blob as base64.
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (blob.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (state, hostState);
    instance.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

juce::Optional<juce::AudioPlayHead::PositionInfo> FixedTempoPlayHead::getPosition() const
{
    PositionInfo info;
    // Example: bpm 100, changedBpm 120, changeSample and sampleRate 44100, and samplePosition
    // 88200 give tempo 120 and a ppq position of 100/60 + 120/60 ≈ 3.67.
    const bool changed = bpm.has_value() && changeSample >= 0 && samplePosition >= changeSample;
    if (bpm.has_value())
        info.setBpm (changed ? changedBpm : *bpm);
    info.setTimeInSamples (samplePosition);
    // Without a tempo, or before render sets the rate, no quarter-note position is reported.
    if (bpm.has_value() && sampleRate > 0.0)
        info.setPpqPosition (changed ? (double) changeSample / sampleRate * *bpm / 60.0
                                           + (double) (samplePosition - changeSample) / sampleRate * changedBpm / 60.0
                                     : (double) samplePosition / sampleRate * *bpm / 60.0);
    info.setIsPlaying (true);
    return info;
}
}
