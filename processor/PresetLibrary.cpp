/*
 * Finds preset folders and files and applies presets to the parameter tree. Factory presets and
 * preset files both end up as an array of plain values in parameterTable's order. applyPlainValues
 * sets these control by control and skips Tempo. Saving goes the other way: the processor's state
 * passes through makePresetFile, which strips Tempo, and is then written to disk.
 */
#include "processor/PresetLibrary.h"

#include "processor/ParameterIds.h"
#include "processor/StateBlob.h"

namespace
{
juce::File velistoFolderIn (const juce::File& presetRoot)
{
    return presetRoot.getChildFile (JucePlugin_Manufacturer).getChildFile (JucePlugin_Name);
}
} // namespace

namespace PresetLibrary
{
juce::File factoryFolder()
{
#if JUCE_WINDOWS
    return velistoFolderIn (
        juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory).getChildFile ("VST3 Presets"));
#else
    return velistoFolderIn (juce::File ("/usr/share/vst3/presets"));
#endif
}

juce::File userFolder()
{
#if JUCE_WINDOWS
    return velistoFolderIn (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("VST3 Presets"));
#else
    return velistoFolderIn (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/presets"));
#endif
}

juce::Array<juce::File> presetFilesIn (const juce::File& folder)
{
    // Subfolders are searched too. The sort compares only file names, in natural order, so Pad 2
    // comes before Pad 10 and the folder a file sits in does not affect its place.
    auto files = folder.findChildFiles (juce::File::findFiles, true, "*.vstpreset");
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b)
               { return a.getFileNameWithoutExtension().compareNatural (b.getFileNameWithoutExtension()) < 0; });
    return files;
}

int applyPlainValues (juce::AudioProcessorValueTreeState& parameters, const float (&plainValues)[parameterCount])
{
    int changed = 0;
    for (int i = 0; i < parameterCount; ++i)
    {
        // plainValues[i] belongs to parameterTable[i]; Tempo is skipped before any lookup,
        // whatever the array holds for it.
        if (parameterTable[i].id == ParameterIds::tempo)
            continue;
        auto* parameter = parameters.getParameter (parameterTable[i].id);
        if (parameter == nullptr)
            continue;
        const float normalised = parameter->convertTo0to1 (plainValues[i]);
        // Compared as the host sees the value: a control already there is not touched.
        if (parameter->convertFrom0to1 (parameter->getValue()) == parameter->convertFrom0to1 (normalised))
            continue;
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalised);
        parameter->endChangeGesture();
        ++changed;
    }
    return changed;
}

int applyFactoryPreset (juce::AudioProcessorValueTreeState& parameters, const FactoryPreset& preset)
{
    float plainValues[parameterCount];
    juce::String error;
    // The table is checked by the tests; a preset that failed to parse would change nothing.
    if (! plainValuesOf (preset.settings, plainValues, error))
        return 0;
    return applyPlainValues (parameters, plainValues);
}

bool applyPresetFile (juce::AudioProcessorValueTreeState& parameters, const juce::File& file, juce::String& error)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
    {
        error = "cannot read " + file.getFullPathName();
        return false;
    }
    juce::MemoryBlock state;
    PresetInfo info;
    if (! readPresetFile (data, state, info, error))
    {
        error = file.getFileName() + ": " + error;
        return false;
    }
    float plainValues[parameterCount];
    // The blob's root tag must match the tree's state type, so another processor's state is
    // refused. A control missing from the blob takes its table default, and out-of-range values
    // are clamped. A file without Tempo therefore reads a default Tempo, which applyPlainValues
    // never sets.
    if (! plainValuesOfStateBlob (state.getData(), (int) state.getSize(), parameters.state.getType(), plainValues))
    {
        error = file.getFileName() + ": a Velisto preset whose settings cannot be read";
        return false;
    }
    // The number of changed controls is ignored: any readable preset counts as success.
    applyPlainValues (parameters, plainValues);
    return true;
}

juce::MemoryBlock makePresetFile (const juce::MemoryBlock& componentState, const PresetInfo& info)
{
    juce::MemoryBlock withoutTempo;
    // A state that cannot be parsed as ours makes no file, and the empty block tells the caller
    // so.
    if (! stateWithoutParameter (componentState, ParameterIds::tempo, withoutTempo))
        return {};
    return writePresetFile (withoutTempo, info);
}

bool savePresetFile (juce::AudioProcessor& processor, const juce::File& file, const PresetInfo& info, juce::String& error)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto data = makePresetFile (state, info);
    if (data.isEmpty())
    {
        error = "the preset could not be made";
        return false;
    }
    // The parent folder is made first when missing, and an existing file is replaced.
    if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (data.getData(), data.getSize()))
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    return true;
}
} // namespace PresetLibrary
