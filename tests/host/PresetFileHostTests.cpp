// Preset files and the bundle as a host meets them: ours carry the same class
// ID and component state as the files the VST3 SDK's own preset code writes
// for the loaded bundle, and the SDK's loader takes ours into an instance.
#include "processor/FactoryPresets.h"
#include "processor/ParameterIds.h"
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
    source.moveEveryControlOffItsDefault();
    const auto& params = source.instance->getParameters();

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

// Every shipped preset, as the packages carry it (velisto-render
// --write-factory-presets), loads through the SDK's loader into a freshly
// loaded bundle and sets exactly its controls; Tempo stays the session's.
TEST (HostedBundle, EveryShippedFactoryPresetLoadsAndSetsExactlyItsControls)
{
    const auto folder = juce::File::createTempFile ("velisto-factory-presets");
    struct Cleanup
    {
        juce::File f;
        ~Cleanup() { f.deleteRecursively(); }
    } cleanup { folder };
    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { VELISTO_RENDER_PATH, "--quiet", "--write-factory-presets", folder.getFullPathName() }));
    const auto output = tool.readAllProcessOutput();
    ASSERT_EQ (tool.getExitCode(), 0u) << output;

    for (int p = 0; p < factoryPresetCount; ++p)
    {
        const auto& preset = factoryPresets[p];
        SCOPED_TRACE (preset.name);
        const auto file = folder.getChildFile (preset.category).getChildFile (juce::String (preset.name) + ".vstpreset");
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data)) << file.getFullPathName();

        HostedPlugin fresh;
        ASSERT_TRUE (fresh.isLoaded()) << fresh.error;
        fresh.setPlain ("Tempo", 137.0f);
        ASSERT_TRUE (PluginHost::loadPresetFile (*fresh.instance, data));

        float expected[parameterCount];
        juce::String error;
        ASSERT_TRUE (plainValuesOf (preset.settings, expected, error)) << error;
        expected[ParameterIds::indexOf (ParameterIds::tempo)] = 137.0f;
        for (int i = 0; i < parameterCount; ++i)
            EXPECT_NEAR (fresh.savedPlain (parameterTable[i].id), expected[i], 1e-4) << parameterTable[i].id;

        juce::MemoryBlock state;
        PresetInfo info;
        ASSERT_TRUE (readPresetFile (data, state, info, error)) << error;
        EXPECT_EQ (info.name, preset.name);
        EXPECT_EQ (info.category, preset.category);
        EXPECT_EQ (info.description, preset.description);
    }
}
