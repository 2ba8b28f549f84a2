#include "tools/host/PluginHost.h"

#ifndef VELISTO_BUNDLE_PATH
 #define VELISTO_BUNDLE_PATH ""
#endif

namespace PluginHost
{
juce::String builtBundlePath()
{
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
    if (instance == nullptr && error.isEmpty())
        error = "the plug-in at " + bundlePath + " could not be instantiated";
    return instance;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> FixedTempoPlayHead::getPosition() const
{
    PositionInfo info;
    if (bpm.has_value())
        info.setBpm (*bpm);
    info.setTimeInSamples (samplePosition);
    info.setIsPlaying (true);
    return info;
}
}
