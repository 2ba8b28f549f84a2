#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Synthetic inputs: a steady sung-like tone, and the demo phrase of the render tool.
namespace Signals
{
    // A harmonic tone (decaying partials) with a slow vibrato of the given depth in
    // cents, at `amplitude` peak, starting at sample 0 and lasting `seconds`.
    juce::AudioBuffer<float> harmonicTone (double frequency, double seconds, double sampleRate,
                                           int numChannels, float amplitude = 0.3f, double vibratoCents = 8.0);

    // Appends `seconds` of silence.
    void appendSilence (juce::AudioBuffer<float>& buffer, double seconds, double sampleRate);

    // A voice-like sung phrase: a glottal-pulse source through vowel formants, with
    // vibrato, glides between the notes of a short melody and breaths between phrases.
    juce::AudioBuffer<float> demoPhrase (double sampleRate, int numChannels);

    // A hard phrase for the pitch tracker and the sequencer: fast note changes with
    // wide jumps, a slide over two octaves, noise bursts, loud and quiet passages,
    // short gaps and a long silence; stereo channels differ.
    juce::AudioBuffer<float> stressPhrase (double sampleRate, int numChannels);

    // A sung phrase of the given notes (MIDI numbers), each held for
    // noteSeconds and followed by a gap of gapSeconds, repeated until `seconds`
    // are filled: the demo phrase's voice, so that every held note is a stable
    // run and the next one another timbre. With trueStereo the right channel is
    // another singer's vowel a little later, so the channels differ; without,
    // every channel carries the same samples.
    juce::AudioBuffer<float> sungNotes (const std::vector<double>& notes, double noteSeconds, double gapSeconds,
                                        double seconds, double sampleRate, int numChannels, bool trueStereo);

    // Frequency of MIDI note `note`.
    double noteFrequency (double note);
}
