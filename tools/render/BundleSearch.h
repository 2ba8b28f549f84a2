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

    // The folder of the program running. Where the system names the running
    // program's file (Linux's /proc/self/exe), that; JUCE's own answer is made
    // from argv[0], which is a bare name when a shell found the program on the PATH.
    juce::File runningProgramFolder();
}
