#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The one sound the synthesiser knows. It carries no data: what a voice plays
// is the captured timbre it was handed, so every note on every channel goes to
// this sound.
class SynthSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};
