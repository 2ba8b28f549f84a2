#pragma once

#include <juce_core/juce_core.h>

// VST3 preset files (.vstpreset), written and read with the VST3 SDK's own
// preset file code: the header with the plug-in's class ID, the component
// state chunk and the metadata chunk (the XML that hosts' preset browsers
// show). Plain data in, plain data out: no plug-in instance is needed.
struct PresetInfo
{
    juce::String name;
    juce::String category;
    juce::String description;
};

// The class ID of Velisto's VST3 component as the file header spells it
// (32 hexadecimal digits), the one hosts check before they load a preset.
juce::String velistoPresetClassId();

// A preset file carrying componentState as it stands.
juce::MemoryBlock writePresetFile (const juce::MemoryBlock& componentState, const PresetInfo& info);

// The component state and metadata of a preset file. False, with a one-line
// error, for a file that is not a VST3 preset, is another plug-in's, or has
// no component state. A file without metadata reads with an empty info.
bool readPresetFile (const juce::MemoryBlock& file, juce::MemoryBlock& componentState, PresetInfo& info, juce::String& error);

// The metadata block as written into the file, and back.
juce::String presetMetaInfoXml (const PresetInfo& info);
PresetInfo presetInfoFromXml (const juce::String& xml);
