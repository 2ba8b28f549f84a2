/*
 * Works out what a render did by comparing its input with its output. It subtracts the scaled dry
 * input to get the voices, and tracks the input's pitch and the voices' level in 1024-sample
 * windows. From the level it joins the windows where the voices sounded into spans. It also finds
 * the first voice sample, which anchors the step grid. The step length and the cycle length come
 * from the supplied settings, not from the audio.
 */
#include "tools/render/RenderAnalysis.h"
#include "analysis/PitchDetector.h"
#include "sequencer/StepTiming.h"
#include "synth/LevelLaw.h"

#include <cmath>

namespace
{
// A window counts as sounding at an RMS of at least this level; for the onset, a single sample
// must exceed it.
constexpr float soundingLevel = 0.001f;  // -60 dBFS
// Sounding windows less than 0.6 s after the end of the current span extend that span instead of
// starting a new one.
constexpr double mergeGapSeconds = 0.6;
constexpr double mixerRampSeconds = 0.06; // the dry/wet mixer's start-up ramp, and a margin

// The gain the dry input reaches the output with. The mix contributes 1 up to mix 0.5 and then
// falls linearly to 0 at mix 1; for example, mix 0.75 gives 2 × 0.25 = 0.5. That factor is
// multiplied by the pregain and volume gains.
float dryGain (const RenderAnalysis::Settings& s)
{
    const float mix = juce::jlimit (0.0f, 1.0f, s.mix);
    return levelToGain (s.pregain) * 2.0f * std::min (0.5f, 1.0f - mix) * levelToGain (s.volume);
}
}

RenderAnalysis RenderAnalysis::analyse (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                                        double rate, const Settings& s)
{
    RenderAnalysis result;
    result.sampleRate = rate;
    result.settings = s;

    const int length = std::min (input.getNumSamples(), output.getNumSamples());
    const int channels = std::min (input.getNumChannels(), output.getNumChannels());
    const float inputToOutput = dryGain (s);

    // The voices: what the output holds beyond its dry part, channels averaged.
    result.voices.setSize (1, length);
    result.voices.clear();
    // The first samples, up to the ramp length, are left at zero in the voices buffer, so the
    // mixer's start-up does not show up as voices or as an early onset.
    const int rampEnd = std::min (length, (int) (mixerRampSeconds * rate));
    for (int ch = 0; ch < channels; ++ch)
        for (int i = rampEnd; i < length; ++i)
            result.voices.getWritePointer (0)[i] += (output.getSample (ch, i) - inputToOutput * input.getSample (ch, i)) / (float) channels;

    // The input's pitch, window by window, with the plug-in's own tracker and gate.
    PitchTracker tracker;
    std::vector<double> window (windowSamples);
    const float inputGain = levelToGain (s.pregain);
    // Only whole windows are analysed, so inputPitchNote and voicesLevel have length / 1024
    // entries, rounded down, and window w starts at sample w × 1024.
    for (int start = 0; start + windowSamples <= length; start += windowSamples)
    {
        double sumSquares = 0.0;
        for (int i = 0; i < windowSamples; ++i)
        {
            double mono = 0.0;
            for (int ch = 0; ch < input.getNumChannels(); ++ch)
                mono += input.getSample (ch, start + i);
            // The channels are averaged to mono and then scaled by the pregain gain, so the gate
            // below and the tracker see the level after pregain.
            window[(size_t) i] = inputGain * mono / input.getNumChannels();
            sumSquares += window[(size_t) i] * window[(size_t) i];
        }
        // Windows below 0.01 RMS are zeroed before tracking.
        if (std::sqrt (sumSquares / windowSamples) < 0.01)
            std::fill (window.begin(), window.end(), 0.0);
        // The tracker's result is scaled by rate / 44100 to give hertz at the render's actual
        // rate.
        const double hz = tracker.track (window.data(), 0, windowSamples) * rate / 44100.0;
        // The pitch is stored as a fractional MIDI note: 220 Hz gives 69 + 12 × log2(0.5) = 57; no
        // pitch is stored as -1.
        result.inputPitchNote.push_back (hz > 0.0 ? (float) (69.0 + 12.0 * std::log2 (hz / 440.0)) : -1.0f);

        const float level = result.voices.getRMSLevel (0, start, windowSamples);
        result.voicesLevel.push_back (level);
    }

    // Stretches where the voices sounded, short gaps merged.
    const double windowSeconds = windowSamples / rate;
    for (size_t w = 0; w < result.voicesLevel.size(); ++w)
    {
        if (result.voicesLevel[w] < soundingLevel)
            continue;
        const double t = (double) w * windowSeconds;
        // Spans are stored as [start, end) in seconds, each built from whole windows.
        if (! result.melodySpans.empty() && t - result.melodySpans.back().second <= mergeGapSeconds)
            result.melodySpans.back().second = t + windowSeconds;
        else
            result.melodySpans.push_back ({ t, t + windowSeconds });
    }

    // The first generated note starts step 0 of the first play cycle.
    const float* voices = result.voices.getReadPointer (0);
    // The first sample whose magnitude exceeds the threshold sets the onset; if no sample does,
    // the onset stays -1 and no step grid is drawn.
    for (int i = 0; i < length; ++i)
        if (std::abs (voices[i]) > soundingLevel)
        {
            result.firstVoiceOnset = i / rate;
            break;
        }
    result.stepSeconds = exactStepSamples (s.tempo, s.timeSignatureBottom, s.feel, rate) / rate;
    // A cycle is taken as twice the time signature's top number of steps, for example 8 steps in
    // 4/4.
    result.cycleSteps = 2 * s.timeSignatureTop;
    return result;
}
