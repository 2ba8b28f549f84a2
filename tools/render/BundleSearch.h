#pragma once

#include <juce_core/juce_core.h>

// Where velisto-render finds Velisto.vst3 when no --bundle is given. The
// packages put the program and the bundle side by side (the tarball) or in one
// prefix (the Debian package: /usr/bin and /usr/lib/vst3), so those places come
// first; a program run from its build folder finds the bundle that build made.
namespace BundleSearch
{
    // The places looked at, in order: PROGRAM_FOLDER/Velisto.vst3,
    // PROGRAM_FOLDER/../lib/vst3/Velisto.vst3, then the built bundle (when known).
    juce::StringArray candidates (const juce::File& programFolder, const juce::String& builtBundle);

    // The first candidate that is a folder, or empty when none is.
    juce::String find (const juce::File& programFolder, const juce::String& builtBundle);
}
