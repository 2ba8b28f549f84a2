/*
 * Checks levelToGain against a table of levels and their gains. It also checks that the gain is
 * exactly 1 at centre and rises across the range from -1 to 1. Then it checks voicePan's pans for
 * one to five voices at several separations. Last, counts or rows out of range must return the
 * current pan unchanged.
 */
#include "synth/LevelLaw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace
{
struct GainCase
{
    float level;
    double gain;
};

std::ostream& operator<< (std::ostream& os, const GainCase& c) { return os << "level " << c.level; }

class LevelToGain : public ::testing::TestWithParam<GainCase>
{
};

TEST_P (LevelToGain, MapsBipolarLevelToLinearGain)
{
    const auto c = GetParam();
    // The tolerance is absolute below unity gain and relative above it: 1e-6 at gain 0.5, about
    // 7.9e-6 at gain 7.94.
    EXPECT_NEAR (c.gain, levelToGain (c.level), 1.0e-6 * std::max (1.0, c.gain));
}

// Levels -2 and 3 lie past the ends and must give the end values, 0 and the +18 dB gain.
INSTANTIATE_TEST_SUITE_P (
    Table, LevelToGain,
    ::testing::Values (GainCase { -2.0f, 0.0 }, GainCase { -1.0f, 0.0 }, GainCase { -0.5f, 0.5 },
                       GainCase { -0.25f, 0.75 }, GainCase { 0.0f, 1.0 },
                       GainCase { 0.5f, 2.8183829312644537 },  // +9 dB
                       GainCase { 0.25f, 1.6788040181225604 }, // +4.5 dB
                       GainCase { 1.0f, 7.943282347242815 },   // +18 dB
                       GainCase { 3.0f, 7.943282347242815 }));

TEST (LevelToGainShape, UnityAtCentreIsExactSoTheBlockIsLeftAlone)
{
    EXPECT_EQ (1.0f, levelToGain (0.0f));
}

TEST (LevelToGainShape, RisesMonotonicallyOverTheWholeTravel)
{
    // The loop starts from level -1 and steps by 0.01 up to 1, so each of the 200 gains must beat
    // the one before.
    float previous = levelToGain (-1.0f);
    for (int step = -99; step <= 100; ++step)
    {
        const float v = static_cast<float> (step) / 100.0f;
        const float gain = levelToGain (v);
        EXPECT_GT (gain, previous) << "level " << v;
        previous = gain;
    }
}

// ----------------------------------------------------------------- panning

TEST (VoicePan, SpreadsRowsBySeparation)
{
    constexpr float keep = 0.123f; // a voice's existing pan, which must survive
    const struct
    {
        int voices;
        float pans[5]; // rows 1 ... 5 at separation 1; rows past the count keep the pan
    } table[] = {
        { 1, { 0.0f, keep, keep, keep, keep } },      { 2, { -1.0f, 1.0f, keep, keep, keep } },
        { 3, { 0.0f, 1.0f, -1.0f, keep, keep } },     { 4, { -0.5f, -1.0f, 0.5f, 1.0f, keep } },
        { 5, { 0.0f, -0.5f, 0.5f, -1.0f, 1.0f } },
    };

    for (float separation : { 1.0f, 0.5f, 0.0f })
        for (const auto& row : table)
            for (int k = 1; k <= 5; ++k)
            {
                const float fixed = row.pans[k - 1];
                // Only rows within the voice count scale with separation: at separation 0.5, row 1
                // of four voices expects -0.25. Rows marked keep expect the unchanged pan at any
                // separation.
                const float expected = (fixed == keep) ? keep : fixed * separation;
                EXPECT_FLOAT_EQ (expected, voicePan (row.voices, k, separation, keep))
                    << row.voices << " voices, row " << k << ", separation " << separation;
            }
}

TEST (VoicePan, OutOfRangeCountsAndRowsKeepTheCurrentPan)
{
    const struct
    {
        int voices;
        int row;
    } cases[] = { { 0, 1 }, { 6, 1 }, { -1, 1 }, { 6, 6 }, { 2, 3 }, { 5, 0 }, { 5, 6 }, { 3, -1 } };

    // Counts outside 1 to 5, and rows outside 1 to the count, must all return the current pan -0.4
    // whatever the separation.
    for (const auto& c : cases)
        EXPECT_EQ (-0.4f, voicePan (c.voices, c.row, 0.8f, -0.4f)) << c.voices << " voices, row " << c.row;
}
} // namespace
