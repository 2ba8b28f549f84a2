/*
 * These tests check how the step length in samples follows tempo, bottom and feel, and how cycle
 * drift compares the rounded step with the exact one. A parameterised table sends each case
 * through stepLength. It then passes the step it got into cycleDrift over an 8-step cycle.
 * Separate tests pin down the divisor's integer rounding, drift that rounds halves away from zero,
 * the clamp to maxCycleDrift, cycle lengths that need 64 bits, and degenerate inputs.
 */
#include "sequencer/StepTiming.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <string>

namespace
{
    struct StepCase
    {
        const char* name;
        float tempo;
        int bottom;
        // Feel 1 is 1x, 2 is 2x and 0 is 0.5x, per the table below; values outside 0..2 act as the
        // nearest end.
        int feel;
        double sampleRate;
        int expectedStep;
        int expectedDrift; // over an 8-step cycle at the same settings
    };

    // Example "defaults": 60 / 100 bpm x 44100 = 26460 samples a beat, halved by bottom 4's
    // divisor of 2 to give 13230. Drift is exact minus rounded over 8 steps; at 80 bpm that is 8 x
    // (16537.5 - 16538) = -4.
    const StepCase stepCases[] = {
        { "defaults",                 100.0f, 4,  1, 44100.0, 13230,  0 },
        { "feel 2x halves",           100.0f, 4,  2, 44100.0, 6615,   0 },
        { "feel 0.5x doubles",        100.0f, 4,  0, 44100.0, 26460,  0 },
        { "feel below range is 0.5x", 100.0f, 4, -3, 44100.0, 26460,  0 },
        { "feel above range is 2x",   100.0f, 4,  7, 44100.0, 6615,   0 },
        { "bottom 2",                 100.0f, 2,  1, 44100.0, 26460,  0 },
        { "bottom 3 same as 2",       100.0f, 3,  1, 44100.0, 26460,  0 },
        { "bottom 5 same as 4",       100.0f, 5,  1, 44100.0, 13230,  0 },
        { "bottom 8",                 100.0f, 8,  1, 44100.0, 6615,   0 },
        { "bottom 1 is two beats",    100.0f, 1,  1, 44100.0, 52920,  0 },
        { "bottom 1 drift",           110.0f, 1,  1, 44100.0, 48109,  1 },  // 48109.09
        { "110 bpm",                  110.0f, 4,  1, 44100.0, 12027,  2 },  // 12027.27
        { "130 bpm rounds up",        130.0f, 4,  1, 44100.0, 10177, -1 },  // 10176.92
        { "exact half away from zero", 80.0f, 4,  1, 44100.0, 16538, -4 },  // 16537.5
    };

    // Parameter names may hold only letters, digits and underscores, so every other character
    // becomes '_'; the unsigned char cast keeps isalnum defined for negative chars.
    std::string testName (const char* text)
    {
        std::string name = text;
        for (auto& ch : name)
            if (! std::isalnum (static_cast<unsigned char> (ch)))
                ch = '_';
        return name;
    }
}

class StepLengthTable : public ::testing::TestWithParam<StepCase> {};

TEST_P (StepLengthTable, StepAndDriftFollowTempoBottomAndFeel)
{
    const auto& c = GetParam();
    const int step = stepLength (c.tempo, c.bottom, c.feel, c.sampleRate);
    EXPECT_EQ (step, c.expectedStep);
    // Drift is measured against the step just returned, so a wrong rounding in stepLength also
    // shows up here.
    EXPECT_EQ (cycleDrift (c.tempo, c.bottom, c.feel, c.sampleRate, 8, step), c.expectedDrift);
}

INSTANTIATE_TEST_SUITE_P (StepTiming, StepLengthTable, ::testing::ValuesIn (stepCases),
                          [] (const auto& info) { return testName (info.param.name); });

TEST (StepTiming, DivisorDiscardsTheRemainderAndBottomOneIsHalf)
{
    // The divisor is bottom / 2 in integer arithmetic, so odd bottoms drop the half and bottom 1
    // gives 0; the effective divisor turns that 0 into 0.5.
    EXPECT_EQ (stepDivisor (1), 0);
    EXPECT_EQ (stepDivisor (2), 1);
    EXPECT_EQ (stepDivisor (3), 1);
    EXPECT_EQ (stepDivisor (4), 2);
    EXPECT_EQ (stepDivisor (5), 2);
    EXPECT_EQ (stepDivisor (8), 4);
    EXPECT_EQ (effectiveStepDivisor (1), 0.5);
    EXPECT_EQ (effectiveStepDivisor (8), 4.0);
}

TEST (StepTiming, DriftRoundsHalvesAwayFromZero)
{
    // One exact step of 16537.5 samples against a rounded step either side.
    EXPECT_EQ (cycleDrift (80.0f, 4, 1, 44100.0, 1, 16538), -1);
    EXPECT_EQ (cycleDrift (80.0f, 4, 1, 44100.0, 1, 16537), 1);
}

TEST (StepTiming, DriftUsesTheCurrentTempoAgainstTheCycleStep)
{
    // Cycle started at 100 bpm, tempo now 110: 8 x (12027.27 - 13230) = -9621.8.
    EXPECT_EQ (cycleDrift (110.0f, 4, 1, 44100.0, 8, 13230), -9622);
}

TEST (StepTiming, SlowestSettingNeedsSixtyFourBitCycleLengths)
{
    // 60 s x 384000 = 23040000 samples a beat, doubled by divisor 0.5 and again by feel 0.5x to
    // 92160000; 64 such steps come to 5898240000, past INT_MAX.
    const int step = stepLength (1.0f, 1, 0, 384000.0);
    EXPECT_EQ (step, 92160000);
    EXPECT_LE (step, maxStepSamples);
    EXPECT_EQ (cycleDrift (1.0f, 1, 0, 384000.0, 64, step), 0);

    EXPECT_EQ (cycleLengthSamples (64, step, 0), 5898240000LL);
    EXPECT_GT (cycleLengthSamples (64, step, 0), static_cast<int64_t> (INT_MAX));
    // The capture length is the cycle length plus 4096 samples.
    EXPECT_EQ (captureLengthSamples (64, step), 5898240000LL + 4096);
    EXPECT_EQ (cycleLengthSamples (64, step, -maxCycleDrift), 5898240000LL - maxCycleDrift);
}

TEST (StepTiming, DriftAfterADrasticTempoChangeIsClamped)
{
    // 64 steps of a fast cycle's length, then the tempo drops to 1 bpm (and the
    // reverse): the unclamped drift would be about +-5.9e9 samples.
    const int fastStep = stepLength (999.0f, 1, 0, 384000.0);
    const int slowStep = stepLength (1.0f, 1, 0, 384000.0);
    // A 999 bpm step is far too short for 1 bpm, so the drift overflows the range in the positive
    // direction and is clamped; the reverse case gives the negative limit.
    EXPECT_EQ (cycleDrift (1.0f, 1, 0, 384000.0, 64, fastStep), maxCycleDrift);
    EXPECT_EQ (cycleDrift (999.0f, 1, 0, 384000.0, 64, slowStep), -maxCycleDrift);
}

TEST (StepTiming, DegenerateInputsStayInRange)
{
    // Zero tempo gives the largest step, zero sample rate the smallest (1), and bottom 0 acts as
    // bottom 1.
    EXPECT_EQ (stepLength (0.0f, 4, 1, 44100.0), maxStepSamples);
    EXPECT_EQ (stepLength (100.0f, 4, 1, 0.0), 1);
    EXPECT_EQ (stepLength (100.0f, 0, 1, 44100.0), stepLength (100.0f, 1, 1, 44100.0));
    const int drift = cycleDrift (0.0f, 4, 1, 44100.0, 8, 13230);
    EXPECT_EQ (drift, maxCycleDrift);
}
