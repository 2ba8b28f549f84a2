#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>

// Measurements on rendered audio that do not rely on the plug-in's own pitch tracker.
namespace Measure
{
// Fundamental of channel `ch` over [start, start + length) by normalised
// autocorrelation with parabolic refinement; 0 when no period is clear.
inline double fundamental (const juce::AudioBuffer<float>& buffer, int ch, int start, int length,
                           double sampleRate, double minHz = 70.0, double maxHz = 1500.0)
{
    const float* x = buffer.getReadPointer (ch, start);
    const int minLag = (int) (sampleRate / maxHz);
    const int maxLag = std::min (length / 2, (int) (sampleRate / minHz));
    std::vector<double> score ((size_t) maxLag + 2, 0.0);
    for (int lag = minLag; lag <= maxLag + 1 && lag < length; ++lag)
    {
        double xy = 0, xx = 0, yy = 0;
        for (int i = 0; i + lag < length; ++i)
        {
            xy += (double) x[i] * x[i + lag];
            xx += (double) x[i] * x[i];
            yy += (double) x[i + lag] * x[i + lag];
        }
        score[(size_t) lag] = (xx > 0 && yy > 0) ? xy / std::sqrt (xx * yy) : 0.0;
    }
    // The first lag that comes close to the best score: the period, not a multiple of it.
    double best = 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
        best = std::max (best, score[(size_t) lag]);
    if (best < 0.5)
        return 0.0;
    for (int lag = minLag + 1; lag <= maxLag; ++lag)
    {
        const double s = score[(size_t) lag];
        if (s >= 0.9 * best && s >= score[(size_t) lag - 1] && s >= score[(size_t) lag + 1])
        {
            const double a = score[(size_t) lag - 1], b = s, c = score[(size_t) lag + 1];
            const double denominator = a - 2 * b + c;
            const double offset = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
            return sampleRate / (lag + offset);
        }
    }
    return 0.0;
}

inline float peak (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    float result = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        result = std::max (result, buffer.getMagnitude (ch, start, length));
    return result;
}

// First sample at or after `from` whose magnitude on any channel exceeds `threshold`, or -1.
inline int firstSampleAbove (const juce::AudioBuffer<float>& buffer, int from, float threshold)
{
    for (int i = std::max (0, from); i < buffer.getNumSamples(); ++i)
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            if (std::abs (buffer.getSample (ch, i)) > threshold)
                return i;
    return -1;
}

inline double semitonesBetween (double a, double b) { return 12.0 * std::log2 (a / b); }

// The timbre of a steady tone as the levels of its harmonics 2, 3 and 4 in dB
// relative to its fundamental `hz`, each the strongest component of a
// Hann-windowed spectrum within 2 % of the harmonic's frequency (which
// absorbs a little vibrato and the error of a measured fundamental).
inline std::array<double, 3> harmonicProfile (const juce::AudioBuffer<float>& buffer, int ch, int start, int length,
                                             double sampleRate, double hz)
{
    const float* x = buffer.getReadPointer (ch, start);
    auto level = [&] (double frequency) {
        double strongest = 0.0;
        for (int d = -10; d <= 10; ++d)
        {
            const double w = 2.0 * juce::MathConstants<double>::pi * frequency * (1.0 + 0.002 * d) / sampleRate;
            double re = 0.0, im = 0.0;
            for (int i = 0; i < length; ++i)
            {
                const double hann = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (length - 1));
                re += hann * x[i] * std::cos (w * i);
                im -= hann * x[i] * std::sin (w * i);
            }
            strongest = std::max (strongest, std::sqrt (re * re + im * im));
        }
        return strongest;
    };
    const double fundamentalLevel = std::max (level (hz), 1e-30);
    std::array<double, 3> profile {};
    for (int h = 2; h <= 4; ++h)
        profile[(size_t) h - 2] = 20.0 * std::log10 (std::max (level (h * hz), 1e-30) / fundamentalLevel);
    return profile;
}

// Whether two harmonic profiles agree within `toleranceDb` harmonic by harmonic.
inline bool sameHarmonicProfile (const std::array<double, 3>& a, const std::array<double, 3>& b, double toleranceDb = 3.0)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (! (std::abs (a[i] - b[i]) <= toleranceDb))
            return false;
    return true;
}
}
