#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in state is the parameter tree alone, written in the framework's
// binary XML form: "VC2!", a 32-bit length, the XML text and a zero byte.
void writeStateBlob (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination);

// Replaces the parameter values from a blob written by writeStateBlob.
// Returns false, changing nothing, for a blob that is not one of ours.
bool readStateBlob (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes);
