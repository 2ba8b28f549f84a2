#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// A sample-playing voice. It plays its copy of the captured timbre,
// resampled from the timbre's own note to the note it is asked for, looped at
// a point where the sound matches its own head (with a crossfade at every
// seam), at a fixed gain of 0.1, through an ADSR envelope and a constant-power
// pan. Velocity and pitch wheel have no effect.
//
// Everything here runs on the audio thread. After prepare, rendering does not
// allocate while the block size and channel count stay within what prepare
// was given; a note start allocates only when the transposed sound is longer
// than any this voice has held before (and for the loop-point search guide).
class SynthVoice : public juce::SynthesiserVoice
{
public:
    SynthVoice() = default;
    ~SynthVoice() override = default;

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity,
                    juce::SynthesiserSound* sound, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}

    using juce::SynthesiserVoice::renderNextBlock;
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;

    // Sample rate for the envelope and gain, and scratch space for blocks of
    // up to maxBlockSize samples on outputChannels channels.
    void prepare (double sampleRate, int maxBlockSize, int outputChannels);

    // The sound to play from the next note on, and the MIDI note at which it
    // sounds untransposed (negative: unknown, the voice stays silent).
    // A note already sounding keeps the sound it started with.
    void setSource (const juce::AudioBuffer<float>& newSource, int newRootNote);

    // Attack, decay and release in seconds, sustain level 0 ... 1. Takes
    // effect at once, also on a sounding note.
    void setEnvelope (float attack, float decay, float sustain, float release);

    // Stereo position, -1 (left) ... +1 (right). Set before a note starts.
    float pan = 0.0f;

private:
    void fillRenderBuffer (int numSamples);
    void makeLoopSeam();

    juce::ADSR adsr;
    juce::ADSR::Parameters adsrParams { 0.1f, 0.1f, 1.0f, 0.1f };
    juce::AudioBuffer<float> sourceBuffer;
    int rootNote = 60;
    juce::AudioBuffer<float> transposedBuffer;
    int loopLength = 0;
    juce::AudioBuffer<float> playBuffer;
    int playPosition = 0;
    juce::AudioBuffer<float> renderBuffer;
    juce::dsp::Gain<float> outputGain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthVoice)
};
