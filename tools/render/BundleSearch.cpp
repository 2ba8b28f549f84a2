/*
 * Lists the places to look for the bundle in a fixed order and returns the first that is a folder.
 * The program's own folder comes from the /proc/self/exe link when it is one, otherwise from
 * JUCE's executable location.
 */
#include "tools/render/BundleSearch.h"

namespace BundleSearch
{
juce::StringArray candidates (const juce::File& programFolder, const juce::String& builtBundle)
{
    juce::StringArray places;
    places.add (programFolder.getChildFile ("Velisto.vst3").getFullPathName());
    places.add (programFolder.getParentDirectory().getChildFile ("lib/vst3/Velisto.vst3").getFullPathName());
    // An empty built path adds nothing, leaving two candidates.
    if (builtBundle.isNotEmpty())
        places.add (builtBundle);
    return places;
}

juce::String find (const juce::File& programFolder, const juce::String& builtBundle)
{
    for (const auto& place : candidates (programFolder, builtBundle))
        if (juce::File (place).isDirectory())
            return place;
    return {};
}

juce::File runningProgramFolder()
{
    const juce::File self ("/proc/self/exe");
    if (self.isSymbolicLink())
        return self.getLinkedTarget().getParentDirectory();
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}
}
