#pragma once

#include <cmath>

// Level law shared by the input gain and the output volume (bipolar, -1 ... +1):
// the lower half fades linearly in amplitude from silence to unity, the upper
// half rises linearly in decibels up to +18 dB. Single precision throughout.
inline float levelToGain (float v)
{
    constexpr float topDecibels = 18.0f;
    constexpr float decibelsToExponent = 0.05f;
    constexpr float floorDecibels = -100.0f;

    if (v <= -1.0f)
        return 0.0f;

    if (v >= 1.0f)
    {
        const float exponent = topDecibels * decibelsToExponent;
        return std::pow (10.0f, exponent);
    }

    if (v < 0.0f)
        return v + 1.0f;

    const float decibels = topDecibels * v;
    if (decibels > floorDecibels)
    {
        const float exponent = decibels * decibelsToExponent;
        return std::pow (10.0f, exponent);
    }
    return 0.0f;
}

// Stereo position (-1 left ... +1 right) of voice row `row` (1 ... 5) when
// `voiceCount` voices play, spread by `separation` (0 ... 1). The outer voices go
// to the edges, the first voice of an odd count stays in the centre. A count
// outside 1 ... 5, or a row outside 1 ... voiceCount, keeps `currentPan`.
inline float voicePan (int voiceCount, int row, float separation, float currentPan)
{
    if (voiceCount < 1 || voiceCount > 5 || row < 1 || row > voiceCount)
        return currentPan;

    const float s = separation;
    const float halfS = separation / 2.0f;

    switch (voiceCount)
    {
        case 1: return 0.0f;
        case 2:
        {
            const float pans[] = { -s, s };
            return pans[row - 1];
        }
        case 3:
        {
            const float pans[] = { 0.0f, s, -s };
            return pans[row - 1];
        }
        case 4:
        {
            const float pans[] = { -halfS, -s, halfS, s };
            return pans[row - 1];
        }
        default:
        {
            const float pans[] = { 0.0f, -halfS, halfS, -s, s };
            return pans[row - 1];
        }
    }
}
