#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace AudioFiles
{
    // Reads a whole file; false with a one-line error for a missing, unreadable,
    // unsupported or empty file, and for a WAV or AIFF file that holds fewer
    // samples than its header promises (a cut-off recording or copy): the error
    // says how many are missing.
    bool read (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate, juce::String& error);

    // Writes a 32-bit float WAV through a temporary file that is renamed into place,
    // so a failed write never leaves a half-written file under the final name.
    bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error);

    // Writes bytes the same way (temporary name, then rename).
    bool writeBytes (const juce::File& file, const void* data, size_t size, juce::String& error);
}
