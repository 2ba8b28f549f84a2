// Preset files and the bundle as a host meets them: ours carry the same class
// ID and component state as the files the VST3 SDK's own preset code writes
// for the loaded bundle, and the SDK's loader takes ours into an instance.
#include "processor/PresetFile.h"
#include "tests/support/HostedPlugin.h"
#include "tools/host/ExpectedParameters.h"
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

namespace
{
// The preset file that the framework's VST3 hosting writes for an instance
// with the SDK's preset code (no metadata).
juce::MemoryBlock sdkPresetOf (juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { preset = client.getPreset(); }
        juce::MemoryBlock preset;
    } visitor;
    instance.getExtensions (visitor);
    return visitor.preset;
}
} // namespace

TEST (HostedBundle, OurPresetFilesMatchTheSdksAndLoadIntoAnInstanceThroughItsLoader)
{
    HostedPlugin source, destination;
    ASSERT_TRUE (source.isLoaded()) << source.error;
    ASSERT_TRUE (destination.isLoaded()) << destination.error;

    // Every control off its default, so that a load that did nothing shows.
    const auto& params = source.instance->getParameters();
    for (int i = 0; i < params.size() - 1; ++i)
    {
        const auto& expected = expectedParameters[i];
        params[i]->setValueNotifyingHost ((expected.otherValue - expected.minimum) / (expected.maximum - expected.minimum));
    }

    juce::MemoryBlock componentState;
    ASSERT_TRUE (PluginHost::extractComponentState (*source.instance, componentState));
    const PresetInfo info { juce::String::fromUTF8 ("Ch\xc5\x93ur & <Canon>"), "Rounds and canons", "three voices, one step apart" };
    const auto ours = writePresetFile (componentState, info);
    const auto sdks = sdkPresetOf (*source.instance);
    ASSERT_GT (ours.getSize(), 48u);
    ASSERT_GT (sdks.getSize(), 48u);

    // The header: "VST3", its version, the class ID the bundle's component has.
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (ours.getData()) + 8, 32),
               juce::String::fromUTF8 (static_cast<const char*> (sdks.getData()) + 8, 32));
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (ours.getData()) + 8, 32), velistoPresetClassId());

    // The same component state as the SDK stores, and our metadata back.
    juce::MemoryBlock ourState, sdkState;
    PresetInfo ourInfo, sdkInfo;
    juce::String error;
    ASSERT_TRUE (readPresetFile (ours, ourState, ourInfo, error)) << error;
    ASSERT_TRUE (readPresetFile (sdks, sdkState, sdkInfo, error)) << error;
    EXPECT_EQ (ourState, sdkState);
    EXPECT_EQ (ourState, componentState);
    EXPECT_EQ (ourInfo.name, info.name);
    EXPECT_EQ (ourInfo.category, info.category);
    EXPECT_EQ (ourInfo.description, info.description);

    // The SDK's loader (as hosts load a preset) takes ours.
    ASSERT_TRUE (PluginHost::loadPresetFile (*destination.instance, ours));
    const auto& loaded = destination.instance->getParameters();
    for (int i = 0; i < params.size() - 1; ++i)
        EXPECT_EQ (loaded[i]->getText (loaded[i]->getValue(), 64), params[i]->getText (params[i]->getValue(), 64))
            << params[i]->getName (64);
}
