#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// What a render did, read off the input and the output: the input's pitch as the
// plug-in's tracker hears it, the generated voices (the output minus its dry part)
// and the stretches where they sounded.
struct RenderAnalysis
{
    struct Settings
    {
        float pregain = 0, volume = 0, mix = 0.5f, tempo = 100;
        int timeSignatureTop = 4, timeSignatureBottom = 4, feel = 1;
    };

    static constexpr int windowSamples = 1024;

    double sampleRate = 44100.0;
    Settings settings;
    std::vector<float> inputPitchNote;  // per window: MIDI note (fractional), or -1
    juce::AudioBuffer<float> voices;    // mono: output minus the dry input
    std::vector<float> voicesLevel;     // per window: rms of the voices
    std::vector<std::pair<double, double>> melodySpans; // seconds where the voices sounded
    double firstVoiceOnset = -1.0;      // seconds

    // The notes the voices played, as the plug-in reports them (empty when a
    // bundle cannot say): from each start to its release, in seconds.
    struct PlayedNote
    {
        int voice = 0, midiNote = 0;
        double start = 0.0, end = 0.0;
    };
    std::vector<PlayedNote> playedNotes;
    double stepSeconds = 0.0;
    int cycleSteps = 8;

    static RenderAnalysis analyse (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                                   double sampleRate, const Settings& settings);
};
