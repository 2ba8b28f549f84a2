#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/ParameterTable.h"

// The plug-in state is the parameter tree alone, written in the framework's
// binary XML form: "VC2!", a 32-bit length, the XML text and a zero byte.
void writeStateBlob (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination);

// Replaces the parameter values from a blob written by writeStateBlob.
// A control the blob lacks keeps its value. Returns false, changing
// nothing, for a blob that is not one of ours.
bool readStateBlob (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes);

// The plain value of every parameter (in the parameter table's order) that a
// blob written by writeStateBlob holds; a parameter the blob lacks takes its
// default. False for a blob that is not one of ours. Trailing bytes after the
// blob (a wrapper's own data) are ignored.
bool plainValuesOfStateBlob (const void* data, int sizeInBytes, const juce::Identifier& stateType,
                             float (&plainValues)[parameterCount]);

// A component state (our blob, and whatever a wrapper appended after it) with
// one parameter's entry taken out of the blob, the rest byte for byte. A state
// without the entry, restored, leaves that parameter as it is. False for a
// state that does not start with one of our blobs.
bool stateWithoutParameter (const juce::MemoryBlock& componentState, const char* parameterId, juce::MemoryBlock& result);
