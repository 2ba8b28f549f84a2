#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/FactoryPresets.h"
#include "processor/PresetFile.h"

// Presets as a musician meets them: the factory presets and the musician's own
// .vstpreset files, in the folders where VST3 hosts look for them. Everything
// here runs on the message thread.
namespace PresetLibrary
{
// Where the packages install the factory presets as files (for hosts' preset
// browsers; the editor lists them from the table it was built with).
juce::File factoryFolder();

// Where the musician's own presets go: ~/.vst3/presets/Orrinhall/Velisto on
// Linux, Documents\VST3 Presets\Orrinhall\Velisto on Windows.
juce::File userFolder();

// The .vstpreset files in a folder and its subfolders, sorted by name.
juce::Array<juce::File> presetFilesIn (const juce::File& folder);

// Sets the controls to plainValues, each that changes as one gesture (begin,
// value, end), so that hosts record the load as a change and can undo it.
// Tempo is left alone: it follows the session, not the preset. Returns how
// many controls changed.
int applyPlainValues (juce::AudioProcessorValueTreeState& parameters, const float (&plainValues)[parameterCount]);

// A factory preset applied as above.
int applyFactoryPreset (juce::AudioProcessorValueTreeState& parameters, const FactoryPreset& preset);

// A preset file applied as above. False with a one-line error, changing
// nothing, for a file that cannot be read or is not a Velisto preset.
bool applyPresetFile (juce::AudioProcessorValueTreeState& parameters, const juce::File& file, juce::String& error);

// The preset file of a component state as the plug-in saves it, with Tempo
// left out of it: a preset loaded by a host's preset browser then leaves the
// answer at the session's tempo. Empty when the state is not one of ours.
juce::MemoryBlock makePresetFile (const juce::MemoryBlock& componentState, const PresetInfo& info);

// The processor's state written as a preset file by makePresetFile (the folder is made when it
// is missing). False with a one-line error when it cannot be written.
bool savePresetFile (juce::AudioProcessor& processor, const juce::File& file, const PresetInfo& info, juce::String& error);
} // namespace PresetLibrary
