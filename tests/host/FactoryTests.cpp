// The module's factory read directly through the VST3 interfaces, as a host's scanner does.
#include "tools/host/PluginHost.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Path of the loadable library inside the built bundle: on Windows a file with the bundle's own
// name under the x86_64-win folder, elsewhere a .so named after the bundle under x86_64-linux.
juce::File innerModule()
{
    const juce::File bundle (PluginHost::builtBundlePath());
   #if JUCE_WINDOWS
    return bundle.getChildFile ("Contents/x86_64-win/" + bundle.getFileName());
   #else
    return bundle.getChildFile ("Contents/x86_64-linux/" + bundle.getFileNameWithoutExtension() + ".so");
   #endif
}

// Class ids are fixed 16-byte arrays, so they are compared byte by byte rather than as strings.
bool sameId (const Steinberg::TUID a, const Steinberg::TUID b)
{
    return std::memcmp (a, b, sizeof (Steinberg::TUID)) == 0;
}
}

TEST (ModuleFactory, ListsProcessorAndControllerWithTheirClassIds)
{
    juce::DynamicLibrary module;
    ASSERT_TRUE (module.open (innerModule().getFullPathName())) << innerModule().getFullPathName();

   #if JUCE_WINDOWS
    using InitFn = bool (*)();
    // The module's entry point must run before GetPluginFactory is looked up and called; Windows
    // uses InitDll, other platforms ModuleEntry given the library's native handle.
    auto* init = (InitFn) module.getFunction ("InitDll");
    ASSERT_NE (init, nullptr);
    ASSERT_TRUE (init());
   #else
    using EntryFn = bool (*) (void*);
    auto* entry = (EntryFn) module.getFunction ("ModuleEntry");
    ASSERT_NE (entry, nullptr);
    ASSERT_TRUE (entry (module.getNativeHandle()));
   #endif

    using GetFactoryFn = Steinberg::IPluginFactory* (*)();
    auto* getFactory = (GetFactoryFn) module.getFunction ("GetPluginFactory");
    ASSERT_NE (getFactory, nullptr);
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Orrinhall");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, Steinberg::PFactoryInfo::kUnicode);

    const Steinberg::TUID processorId = INLINE_UID (0xABCDEF01, 0x9182FAEB, 0x4D616E75 /* Manu */, 0x566C7374 /* Vlst */);
    const Steinberg::TUID controllerId = INLINE_UID (0xABCDEF01, 0x1234ABCD, 0x4D616E75, 0x566C7374);

    // Index 0 must be the processor and index 1 the controller; the ids are checked against the
    // two expected ones in that order.
    ASSERT_EQ (factory->countClasses(), 2);
    Steinberg::PClassInfo first, second;
    ASSERT_EQ (factory->getClassInfo (0, &first), Steinberg::kResultOk);
    ASSERT_EQ (factory->getClassInfo (1, &second), Steinberg::kResultOk);

    EXPECT_TRUE (sameId (first.cid, processorId));
    EXPECT_STREQ (first.category, "Audio Module Class");
    EXPECT_STREQ (first.name, "Velisto");
    EXPECT_EQ (first.cardinality, Steinberg::PClassInfo::kManyInstances);

    EXPECT_TRUE (sameId (second.cid, controllerId));
    EXPECT_STREQ (second.category, "Component Controller Class");
    EXPECT_STREQ (second.name, "Velisto");

    Steinberg::IPluginFactory2* factory2 = nullptr;
    // queryInterface hands back a counted reference, so factory2 is released below before the
    // factory itself.
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2::iid, (void**) &factory2), Steinberg::kResultOk);
    Steinberg::PClassInfo2 info2;
    ASSERT_EQ (factory2->getClassInfo2 (0, &info2), Steinberg::kResultOk);
    EXPECT_STREQ (info2.subCategories, "Fx");
    EXPECT_STREQ (info2.vendor, "Orrinhall");
    EXPECT_STREQ (info2.version, VELISTO_VERSION);
    EXPECT_EQ (info2.classFlags, 0u);
    // Only the prefix is compared, so any VST 3.x SDK version string passes.
    EXPECT_TRUE (std::strncmp (info2.sdkVersion, "VST 3.", 6) == 0) << info2.sdkVersion;
    factory2->release();
    factory->release();

   #if ! JUCE_WINDOWS
    using ExitFn = bool (*)();
    // ModuleExit is called only when the library exports it, pairing the ModuleEntry call made at
    // the start.
    if (auto* exitModule = (ExitFn) module.getFunction ("ModuleExit"))
        exitModule();
   #endif
}
