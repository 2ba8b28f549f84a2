/*
 * Checks the pitch estimator, its inner steps and the tracker built on them. estimateRawPitch
 * reads a block as if it were sampled at 44.1 kHz and returns 0 Hz when it finds no pitch; callers
 * rescale to their real rate. Its steps in pitchdetail (extremum spacing per level, the extrema
 * scan and the search for the most common distance) are checked case by case and against plain
 * reference scans on thousands of seeded random inputs. PitchTracker turns raw estimates into a
 * held pitch with a confidence from -1 up to 5. PitchWindow gathers samples piece by piece until a
 * whole window gives exactly the estimator's result.
 */
#include "analysis/PitchDetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;

// Pure sine in doubles. The frequency over the rate sets the period, so 441 Hz at 44.1 kHz repeats
// every 100 samples.
std::vector<double> sine (double frequency, double sampleRate, int count, double amplitude = 0.5)
{
    std::vector<double> x (static_cast<size_t> (count));
    for (int i = 0; i < count; ++i)
        x[static_cast<size_t> (i)] = amplitude * std::sin (twoPi * frequency * i / sampleRate);
    return x;
}

// A voice-like tone: fundamental plus three weaker harmonics at unrelated phases.
std::vector<double> harmonicTone (double frequency, double sampleRate, int count)
{
    std::vector<double> x (static_cast<size_t> (count));
    for (int i = 0; i < count; ++i)
    {
        // The harmonic phases are fixed, so every call yields the same waveform, and its period is
        // still that of the fundamental.
        const double t = twoPi * frequency * i / sampleRate;
        x[static_cast<size_t> (i)] = 0.5 * std::sin (t) + 0.3 * std::sin (2 * t + 0.3)
                                   + 0.15 * std::sin (3 * t + 1.1) + 0.08 * std::sin (4 * t + 0.4);
    }
    return x;
}

// Estimates over the whole vector, starting at index 0.
double rawAt (const std::vector<double>& x)
{
    return estimateRawPitch (x.data(), 0, static_cast<int> (x.size()));
}

// ---------------------------------------------------------------- estimator

TEST (EstimateRawPitch, PeriodOfOneHundredSamplesGivesExactly441)
{
    // A period of exactly 100 samples must come back as exactly 44100 / 100, compared with no
    // tolerance.
    EXPECT_EQ (441.0, rawAt (sine (441.0, 44100.0, 1024)));
}

struct ToneCase
{
    double frequency;
    double sampleRate;
    bool harmonic;
};

std::ostream& operator<< (std::ostream& os, const ToneCase& c)
{
    return os << c.frequency << " Hz at " << c.sampleRate << (c.harmonic ? ", harmonic" : ", sine");
}

class EstimateRawPitchAccuracy : public ::testing::TestWithParam<ToneCase>
{
};

TEST_P (EstimateRawPitchAccuracy, FindsFundamentalWithinOnePercentAfterRescaling)
{
    const auto c = GetParam();
    const auto x = c.harmonic ? harmonicTone (c.frequency, c.sampleRate, 1024)
                              : sine (c.frequency, c.sampleRate, 1024);

    // The estimator assumes 44100 Hz; callers rescale to their real rate.
    const double found = rawAt (x) * c.sampleRate / 44100.0;

    // One percent allows about 17 cents either side.
    EXPECT_NEAR (c.frequency, found, 0.01 * c.frequency);
}

std::vector<ToneCase> toneCases()
{
    std::vector<ToneCase> cases;
    // Two rates by seven frequencies from 100 Hz to 1 kHz by two shapes gives 28 cases.
    for (double rate : { 44100.0, 48000.0 })
        for (double f : { 100.0, 146.8, 220.0, 329.6, 440.0, 659.3, 1000.0 })
            for (bool harmonic : { false, true })
                cases.push_back ({ f, rate, harmonic });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (SinesAndHarmonicTones, EstimateRawPitchAccuracy, ::testing::ValuesIn (toneCases()));

TEST (EstimateRawPitch, BlocksWithoutUsablePitchGiveZero)
{
    const std::vector<double> silence (1024, 0.0);
    const std::vector<double> constant (1024, 0.3);

    // Silence and a constant never cross their mean. 60 Hz over 1024 samples spans only about 1.4
    // periods. One or zero samples leave nothing to compare.
    EXPECT_EQ (0.0, rawAt (silence));
    EXPECT_EQ (0.0, rawAt (constant));
    EXPECT_EQ (0.0, rawAt (sine (60.0, 44100.0, 1024))) << "too few periods for two levels to agree";
    EXPECT_EQ (0.0, estimateRawPitch (silence.data(), 0, 1));
    EXPECT_EQ (0.0, estimateRawPitch (silence.data(), 0, 0));
}

TEST (EstimateRawPitch, UnevenLobesGiveThePeriodOfTheWholePattern)
{
    // Every 200 samples: one cycle of a 60-sample sine, then one of a 140-sample
    // sine. Neighbouring extrema alternate between 80 and 120 samples apart; only
    // every second one is a whole period away.
    std::vector<double> x (1024);
    for (size_t i = 0; i < x.size(); ++i)
    {
        // The pattern repeats every 200 samples, so the expected 220.5 Hz is 44100 / 200.
        const double t = static_cast<double> (i % 200);
        x[i] = t < 60.0 ? std::sin (twoPi * t / 60.0) : std::sin (twoPi * (t - 60.0) / 140.0);
    }

    EXPECT_EQ (220.5, rawAt (x));
}

TEST (EstimateRawPitch, AnalysesOnlyTheLargestPowerOfTwoWithinTheCount)
{
    // First 512 samples: period 100. Samples 512 ... 999: a loud tone of another
    // pitch that would dominate if it were looked at.
    auto x = sine (441.0, 44100.0, 1000);
    // The louder tone starts at sample 512, and a count of 1000 is analysed as only 512 samples.
    const auto other = sine (1700.0, 44100.0, 1000, 3.0);
    for (size_t i = 512; i < x.size(); ++i)
        x[i] = other[i];

    EXPECT_EQ (441.0, estimateRawPitch (x.data(), 0, 1000));
}

TEST (EstimateRawPitch, StartsAtTheStartIndex)
{
    auto x = sine (441.0, 44100.0, 1024 + 300);
    // Loud alternating samples before the start index would give a very different pitch if they
    // were read.
    for (size_t i = 0; i < 300; ++i)
        x[i] = (i % 2 == 0) ? 5.0 : -5.0;

    EXPECT_EQ (441.0, estimateRawPitch (x.data(), 300, 1024));
}

TEST (EstimateRawPitch, LongBlocksAreAnalysedToo)
{
    const auto x = sine (441.0, 44100.0, 4096);
    // 4096 samples are accepted and still come within 1%.
    EXPECT_NEAR (441.0, rawAt (x), 4.41);
}

TEST (EstimateRawPitch, NonFiniteSamplesGiveZero)
{
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity() })
    {
        auto x = sine (441.0, 44100.0, 1024);
        // A single bad sample in the middle is enough to give 0 Hz.
        x[517] = bad;
        EXPECT_EQ (0.0, rawAt (x)) << bad;

        const std::vector<double> allBad (1024, bad);
        EXPECT_EQ (0.0, rawAt (allBad)) << bad;
    }
}

// ------------------------------------------------------- estimator's steps

TEST (ExtremumSpacing, FollowsTheHighestFrequencyTruncatedPerLevel)
{
    // Each level halves the spacing with truncation: 14, 7, 3, 1, then 0.
    const int expected[] = { 14, 7, 3, 1, 0, 0 };
    for (int level = 0; level < 6; ++level)
        EXPECT_EQ (expected[level], pitchdetail::extremumSpacing (level)) << "level " << level;
}

struct ExtremaCase
{
    const char* what;
    std::vector<double> w;
    double threshold;
    int delta;
    std::vector<int> troughs;
    std::vector<int> peaks;
};

std::ostream& operator<< (std::ostream& os, const ExtremaCase& c) { return os << c.what; }

class FindExtrema : public ::testing::TestWithParam<ExtremaCase>
{
};

TEST_P (FindExtrema, ListsTroughsAndPeaks)
{
    const auto& c = GetParam();
    const int m = static_cast<int> (c.w.size());
    std::vector<int> troughs (c.w.size()), peaks (c.w.size());
    // Both counts start at -1, so the checks fail if findExtrema leaves either one unset.
    int troughCount = -1, peakCount = -1;

    // dc is 0 here, so a crossing is simply a change of sign.
    pitchdetail::findExtrema (c.w.data(), m, 0.0, c.threshold, c.delta, troughs.data(), troughCount, peaks.data(),
                              peakCount);

    troughs.resize (static_cast<size_t> (troughCount));
    peaks.resize (static_cast<size_t> (peakCount));
    EXPECT_EQ (c.troughs, troughs) << c.what;
    EXPECT_EQ (c.peaks, peaks) << c.what;
}

// These cases trace the reference scan below. With delta 2, the peaks at 1 and 3 fail 3 > 1 + 2,
// while delta 1 keeps both. In { 0, 1, -1, 0 } the downward crossing right after the peak stops
// the peak search before the peak is checked, leaving only the trough at 2. In the steep case the
// -2000 slope before sample 3 counts as no slope, so the trough at 3 is missed.
INSTANTIATE_TEST_SUITE_P (
    Rules, FindExtrema,
    ::testing::Values (
        ExtremaCase { "alternating lobes", { 0, 1, 0, -1, 0, 1, 0, -1, 0 }, 1.0, 0, { 3, 7 }, { 1, 5 } },
        ExtremaCase { "lobes below the threshold", { 0, 1, 0, -1, 0, 1, 0, -1, 0 }, 1.5, 0, {}, {} },
        ExtremaCase { "no extremum before a crossing", { 0.5, 1, 0.5, 0.2, 0.5, 1, 0.5 }, 0.5, 0, {}, {} },
        ExtremaCase { "peak straight after the crossing sample", { -1, 1, 0, 1, 0 }, 0.5, 0, {}, { 1, 3 } },
        ExtremaCase { "peak lost when the next sample crosses down", { 0, 1, -1, 0 }, 0.5, 0, { 2 }, {} },
        ExtremaCase { "spacing larger than delta kept", { 0, 1, 0, 1, 0 }, 0.5, 1, {}, { 1, 3 } },
        ExtremaCase { "spacing equal to delta dropped", { 0, 1, 0, 1, 0 }, 0.5, 2, {}, { 1 } },
        ExtremaCase { "flat top: extremum at its first sample", { 0, 1, 1, 0, -1, -1, 0 }, 0.5, 0, { 4 }, { 1 } },
        ExtremaCase { "slope of -1000 or steeper reads as no previous slope",
                      { 0, 2000, 0, -2000, 0, 999, 0, -999, 0 }, 900.0, 0, { 7 }, { 1, 5 } }));

// The scan sample by sample, as the rules read: the reference the estimator's
// faster scan must match on every input.
void referenceExtrema (const std::vector<double>& w, double dc, double threshold, int delta,
                       std::vector<int>& troughs, std::vector<int>& peaks)
{
    bool lookForTrough = false, lookForPeak = false;
    // -1000 marks that there is no previous slope yet, so a real slope of -1000 or steeper is read
    // the same way and skips the next check.
    double previousSlope = -1000.0;
    // Far before any index, so the first candidate always clears the spacing test for the deltas
    // used here.
    int lastTrough = -1000000, lastPeak = -1000000;
    troughs.clear();
    peaks.clear();
    for (size_t i = 1; i < w.size(); ++i)
    {
        const double a = w[i - 1] - dc;
        const double b = w[i] - dc;
        // A rise from at or below dc to above it starts the search for a peak, and the opposite
        // crossing starts the search for a trough. Each crossing cancels the other search.
        if (a <= 0.0 && b > 0.0)
        {
            lookForPeak = true;
            lookForTrough = false;
        }
        else if (a >= 0.0 && b < 0.0)
        {
            lookForTrough = true;
            lookForPeak = false;
        }
        const double slope = b - a;
        if (previousSlope > -1000.0)
        {
            // The candidate is the previous sample, where the slopes into it and out of it are
            // both known.
            const int candidate = (int) i - 1;
            // The candidate's distance from dc is measured against the threshold.
            const bool farEnough = std::fabs (a) >= threshold;
            // A trough needs a falling slope followed by a flat or rising one, and it must lie
            // more than delta past the last trough. Once one is found, the search stops until the
            // next downward crossing.
            if (lookForTrough && previousSlope < 0.0 && slope >= 0.0 && farEnough && candidate > lastTrough + delta)
            {
                troughs.push_back (candidate);
                lastTrough = candidate;
                lookForTrough = false;
            }
            else if (lookForPeak && previousSlope > 0.0 && slope <= 0.0 && farEnough && candidate > lastPeak + delta)
            {
                peaks.push_back (candidate);
                lastPeak = candidate;
                lookForPeak = false;
            }
        }
        previousSlope = slope;
    }
}

// Tones with noise, plateaus, coarse steps that repeat values, samples equal to
// dc, noise alone, slopes steeper than -1000 and values whose differences
// overflow, at every length up to beyond a window and settings in reach.
TEST (FindExtremaScan, AgreesWithTheSampleBySampleScan)
{
    // Fixed seeds make every failing trial reproducible from its number.
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> unit (-1.0, 1.0);
    for (int trial = 0; trial < 6000; ++trial)
    {
        // Lengths from 2 to 1101 samples.
        const int m = 2 + (int) (rng() % 1100);
        std::vector<double> w ((size_t) m);
        // Periods from 4 to 204 samples; every fourth trial has no noise.
        const double period = 4.0 + 200.0 * std::fabs (unit (rng));
        const double noise = trial % 4 == 0 ? 0.0 : 0.3 * std::fabs (unit (rng));
        // Kind 0 keeps the noisy tone as it is, and the other kinds reshape or replace it as
        // marked.
        const int kind = trial % 6;
        for (int i = 0; i < m; ++i)
        {
            double x = std::sin (twoPi * i / period) + 0.4 * std::sin (3.0 * twoPi * i / period) + noise * unit (rng);
            if (kind == 1)
                x = std::round (x * 4.0) / 4.0;    // steps and plateaus
            else if (kind == 2)
                x = noise * unit (rng);            // noise alone
            else if (kind == 3)
                x *= 3000.0;                       // slopes of -1000 and steeper
            else if (kind == 4 && (i % 7 == 0 || ((trial / 6) % 2 == 0 && (i / 40) % 2 == 0)))
                x = 0.0;                           // samples and stretches at dc
            else if (kind == 5 && trial % 12 == 5)
                x *= 1.5e308;                      // differences overflow
            w[(size_t) i] = x;
        }
        // In kind 4 dc is 0, so the zeroed samples sit exactly at dc.
        const double dc = kind == 4 ? 0.0 : 0.1 * unit (rng);
        // The threshold scales with the signal, so kinds 3 and 5 cover the same range of settings
        // relative to their size.
        const double scale = kind == 3 ? 3000.0 : (kind == 5 && trial % 12 == 5 ? 1.5e308 : 1.0);
        const double threshold = scale * 1.2 * std::fabs (unit (rng));
        // delta runs from 0 to 14, the range that extremumSpacing gives.
        const int delta = (int) (rng() % 15);

        std::vector<int> expectedTroughs, expectedPeaks;
        referenceExtrema (w, dc, threshold, delta, expectedTroughs, expectedPeaks);
        // Sized m, the most any scan could list.
        std::vector<int> troughs ((size_t) m), peaks ((size_t) m);
        int troughCount = -1, peakCount = -1;
        pitchdetail::findExtrema (w.data(), m, dc, threshold, delta, troughs.data(), troughCount, peaks.data(), peakCount);
        troughs.resize ((size_t) troughCount);
        peaks.resize ((size_t) peakCount);
        ASSERT_EQ (expectedTroughs, troughs) << "trial " << trial << ", length " << m;
        ASSERT_EQ (expectedPeaks, peaks) << "trial " << trial << ", length " << m;
    }
}

struct BestDistanceCase
{
    const char* what;
    std::vector<std::pair<int, int>> counts; // (distance, count)
    int delta;
    int expected;
};

std::ostream& operator<< (std::ostream& os, const BestDistanceCase& c) { return os << c.what; }

class BestDistance : public ::testing::TestWithParam<BestDistanceCase>
{
};

TEST_P (BestDistance, PicksTheFullestNeighbourhood)
{
    const auto& c = GetParam();
    // A 256-bin histogram indexed by distance.
    std::vector<int> h (256, 0);
    for (auto [distance, count] : c.counts)
        h[static_cast<size_t> (distance)] = count;

    EXPECT_EQ (c.expected, pitchdetail::bestDistance (h.data(), static_cast<int> (h.size()), c.delta)) << c.what;
    // The search and the full scan must both give the expected distance.
    EXPECT_EQ (c.expected, pitchdetail::bestDistanceByScan (h.data(), static_cast<int> (h.size()), c.delta)) << c.what;
}

// The search over the filled distances against the scan of every distance, on
// histograms like the estimator's (a few dozen small counts, many ties, chains
// of doubled distances) and on dense and empty ones.
TEST (BestDistanceSearch, AgreesWithTheFullScan)
{
    std::mt19937 rng (99);
    for (int trial = 0; trial < 20000; ++trial)
    {
        const int length = 1 + (int) (rng() % 1024);
        const int delta = (int) (rng() % 16);
        std::vector<int> h ((size_t) length, 0);
        // Usually fewer than 40 scattered increments; every 50th trial adds as many increments as
        // the length.
        const int filled = trial % 50 == 0 ? length : (int) (rng() % 40);
        for (int i = 0; i < filled; ++i)
            h[(size_t) (rng() % (unsigned) length)] += 1 + (int) (rng() % 3);
        if (trial % 3 == 0)
        {
            // A chain of doublings with equal counts.
            const int count = 1 + (int) (rng() % 3);
            // Chains such as 7, 14, 28 with equal counts make the move to twice the best distance
            // repeat.
            for (int at = 1 + (int) (rng() % 40); at < length; at *= 2)
                h[(size_t) at] = count;
        }
        ASSERT_EQ (pitchdetail::bestDistanceByScan (h.data(), length, delta), pitchdetail::bestDistance (h.data(), length, delta))
            << "trial " << trial << ", length " << length << ", delta " << delta;
    }
}

// A distance's score is the sum of counts within delta on either side, clipped at the histogram's
// end. The highest score wins, and a tie keeps the earlier distance, except that a tie at twice
// the current best moves there, again and again. For example, 79 and 81 at 2 each with delta 1
// score 4 at 80 and beat 3 at 40.
INSTANTIATE_TEST_SUITE_P (
    Rules, BestDistance,
    ::testing::Values (
        BestDistanceCase { "empty histogram", {}, 3, 0 },
        BestDistanceCase { "single spike, no neighbourhood", { { 100, 4 } }, 0, 100 },
        BestDistanceCase { "first distance that reaches the spike", { { 100, 4 } }, 14, 86 },
        BestDistanceCase { "larger count wins", { { 50, 2 }, { 100, 3 } }, 0, 100 },
        BestDistanceCase { "tie keeps the earlier distance", { { 50, 3 }, { 101, 3 } }, 0, 50 },
        BestDistanceCase { "tie at twice the best moves there", { { 50, 3 }, { 100, 3 } }, 0, 100 },
        BestDistanceCase { "doubling repeats", { { 30, 2 }, { 60, 2 }, { 120, 2 } }, 0, 120 },
        BestDistanceCase { "doubling measured on neighbourhoods", { { 51, 2 }, { 100, 2 } }, 1, 100 },
        BestDistanceCase { "neighbourhood sums counts", { { 40, 3 }, { 79, 2 }, { 81, 2 } }, 1, 80 },
        BestDistanceCase { "neighbourhood clipped at the end", { { 255, 5 }, { 10, 4 } }, 2, 253 }));

// ------------------------------------------------------------------ tracker

struct TrackCase
{
    const char* what;
    // The tracker state before the call; -1 in both means a fresh tracker.
    double previousPitch;
    int confidence;
    double raw;
    double expectedResult;
    double expectedPrevious;
    int expectedConfidence;
};

std::ostream& operator<< (std::ostream& os, const TrackCase& c) { return os << c.what; }

class PitchTrackerRule : public ::testing::TestWithParam<TrackCase>
{
};

TEST_P (PitchTrackerRule, UpdatesStateAndReturnsTrackedPitch)
{
    const auto c = GetParam();
    PitchTracker tracker;
    tracker.previousPitch = c.previousPitch;
    tracker.confidence = c.confidence;

    const double result = tracker.applyRaw (c.raw);

    EXPECT_EQ (c.expectedResult, result) << c.what;
    EXPECT_EQ (c.expectedPrevious, tracker.previousPitch) << c.what;
    EXPECT_EQ (c.expectedConfidence, tracker.confidence) << c.what;
}

// A raw 0 or NaN is a gap. Above confidence 1 it returns the held pitch and lowers confidence by
// one; at 1 it returns 0; at 0 it forgets the pitch. A pitch that is not an octave error, such as
// 150 or 390 against 200, is taken and raises confidence up to 5. An octave away it is folded back
// onto the held pitch from confidence 3, and below that it is an outlier handled like a gap. At
// confidence 0 or below, any pitch is taken at 1.
INSTANTIATE_TEST_SUITE_P (
    Rules, PitchTrackerRule,
    ::testing::Values (
        //         what                                  prev  conf  raw    result prev  conf
        TrackCase { "fresh tracker, no pitch",            -1.0, -1, 0.0, 0.0, -1.0, -1 },
        TrackCase { "fresh tracker, first pitch",         -1.0, -1, 200.0, 200.0, 200.0, 1 },
        TrackCase { "lost pitch, new one",                -1.0, 0, 300.0, 300.0, 300.0, 1 },
        TrackCase { "gap held while confident",           200.0, 3, 0.0, 200.0, 200.0, 2 },
        TrackCase { "gap at confidence 1 returns nothing", 200.0, 1, 0.0, 0.0, 200.0, 0 },
        TrackCase { "gap at confidence 0 forgets",        200.0, 0, 0.0, 0.0, -1.0, 0 },
        TrackCase { "lower pitch within tolerance",       200.0, 2, 150.0, 150.0, 150.0, 3 },
        TrackCase { "higher pitch within tolerance",      200.0, 2, 390.0, 390.0, 390.0, 3 },
        TrackCase { "confidence capped at 5",             200.0, 5, 210.0, 210.0, 210.0, 5 },
        TrackCase { "octave too low folded up",           200.0, 3, 100.0, 200.0, 200.0, 3 },
        TrackCase { "octave too high folded down",        400.0, 4, 800.0, 400.0, 400.0, 4 },
        TrackCase { "octave error below trust: outlier",  200.0, 2, 100.0, 200.0, 200.0, 1 },
        TrackCase { "outlier at confidence 1",            200.0, 1, 100.0, 0.0, 200.0, 0 },
        TrackCase { "confidence 0 replaces",              200.0, 0, 1000.0, 1000.0, 1000.0, 1 },
        TrackCase { "sub-hertz difference counts as none", 100.9, 1, 100.0, 100.0, 100.0, 2 },
        TrackCase { "whole hertz below: 66 / 133.2 accepted", 200.0, 2, 133.2, 133.2, 133.2, 3 },
        TrackCase { "whole hertz above: 200 / 400.5 accepted", 200.0, 2, 400.5, 400.5, 400.5, 3 },
        TrackCase { "half the new value is not below tolerance", 200.0, 2, 400.0, 200.0, 200.0, 1 },
        TrackCase { "non-finite raw read as no pitch",    200.0, 3,
                    std::numeric_limits<double>::quiet_NaN(), 200.0, 200.0, 2 }));

// Five pitched windows take confidence from 1 to its cap of 5, and four gaps then return 441 Hz
// while it falls to 1. The fifth gap returns 0 with confidence 0 but keeps the pitch, and the
// sixth forgets it.
TEST (PitchTracker, HoldsThroughFourSilentWindowsThenLetsGo)
{
    PitchTracker tracker;
    for (int expected = 1; expected <= 5; ++expected)
    {
        EXPECT_EQ (441.0, tracker.applyRaw (441.0));
        EXPECT_EQ (expected, tracker.confidence);
    }

    for (int expected = 4; expected >= 1; --expected)
    {
        EXPECT_EQ (441.0, tracker.applyRaw (0.0));
        EXPECT_EQ (expected, tracker.confidence);
    }

    EXPECT_EQ (0.0, tracker.applyRaw (0.0));
    EXPECT_EQ (0, tracker.confidence);
    EXPECT_EQ (441.0, tracker.previousPitch);

    EXPECT_EQ (0.0, tracker.applyRaw (0.0));
    EXPECT_EQ (0, tracker.confidence);
    EXPECT_EQ (-1.0, tracker.previousPitch);
}

TEST (PitchTracker, TrackRunsTheEstimatorOnTheBlock)
{
    const auto pitched = sine (441.0, 44100.0, 1024);
    const std::vector<double> silence (1024, 0.0);

    PitchTracker tracker;
    // On a fresh tracker, a window without pitch leaves confidence at -1.
    EXPECT_EQ (0.0, tracker.track (silence.data(), 0, 1024));
    EXPECT_EQ (-1, tracker.confidence);

    EXPECT_EQ (441.0, tracker.track (pitched.data(), 0, 1024));
    // The same pitch twice gives confidence 2.
    EXPECT_EQ (441.0, tracker.track (pitched.data(), 0, 1024));
    EXPECT_EQ (2, tracker.confidence);
}

// A window taken in a few samples at a time gives what the estimator gives
// for the whole of it at once, bit for bit, whatever the pieces.
TEST (PitchWindow, EstimatesWhatTheWholeWindowGives)
{
    // The window size, over which the estimator is compared.
    constexpr int n = PitchWindow::size;
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    const auto tone = [] (double frequency, double rate, double offset)
    {
        auto x = harmonicTone (frequency, rate, n);
        for (auto& v : x)
            v = (double) (float) (0.6 * v + offset);
        return x;
    };
    std::vector<std::pair<std::string, std::vector<double>>> signals = {
        { "a tone at 44.1 kHz", tone (660.0, 44100.0, 0.0) },
        { "a low tone at 192 kHz", tone (110.0, 192000.0, 0.0) },
        { "a high tone at 96 kHz", tone (1750.0, 96000.0, 0.0) },
        { "a tone off centre", tone (330.0, 48000.0, 0.3) },
        { "silence", std::vector<double> (n, 0.0) },
        { "one sample apart", std::vector<double> (n, 0.0) },
    };
    // Differs from silence in a single tiny sample, which is still far above float's smallest
    // normal value, so it survives the conversion.
    signals.back().second[517] = 1.0e-30;
    std::vector<double> noise (n), noisyTone = tone (440.0, 44100.0, 0.0);
    for (int i = 0; i < n; ++i)
    {
        noise[(size_t) i] = unit (rng);
        noisyTone[(size_t) i] = (double) (float) (noisyTone[(size_t) i] + 0.2 * unit (rng));
    }
    signals.push_back ({ "noise", noise });
    signals.push_back ({ "a noisy tone", noisyTone });
    // Low square waves under a little noise, which only the lowest of the
    // rates the estimate halves down to finds.
    for (const auto& [frequency, seed] : { std::pair { 75.0, 46u }, { 75.75, 13u }, { 99.75, 3u } })
    {
        std::vector<double> x (n);
        uint32_t state = seed;
        for (int i = 0; i < n; ++i)
        {
            // A 32-bit linear congruential step per sample. Unsigned wrap-around is defined, and
            // each seed fixes its noise.
            state = state * 1664525u + 1013904223u;
            // The top 24 bits are scaled to [0, 1), then centred and scaled to ±0.06.
            const float hiss = (float) ((state >> 8) / 16777216.0 - 0.5) * 0.12f;
            const double square = std::sin (twoPi * frequency * i / 44100.0) > 0.0 ? 0.6 : -0.6;
            x[(size_t) i] = (double) (float) (square + hiss);
        }
        signals.push_back ({ "a square wave of " + std::to_string (frequency) + " Hz under noise", x });
    }
    auto withNaN = tone (440.0, 44100.0, 0.0);
    withNaN[300] = std::numeric_limits<double>::quiet_NaN();
    signals.push_back ({ "a NaN", withNaN });
    auto withInfinity = tone (440.0, 44100.0, 0.0);
    withInfinity[1023] = -std::numeric_limits<double>::infinity();
    signals.push_back ({ "an infinity", withInfinity });

    bool anyPitched = false;
    for (const auto& [what, x] : signals)
    {
        std::vector<float> asFloat (x.begin(), x.end());
        const double expected = estimateRawPitch (x.data(), 0, n);
        anyPitched = anyPitched || expected > 0.0;
        // Pieces of 1, 7, 16, 100 and a whole window at once; 0 stands for random sizes from 1 to
        // 130.
        for (const int piece : { 1, 7, 16, 100, n, 0 })
        {
            PitchWindow window;
            PitchScratch scratch;
            std::uniform_int_distribution<int> uneven (1, 130);
            int taken = 0;
            while (taken < n)
            {
                EXPECT_EQ (0.0, window.estimate (scratch)) << what << ": not whole yet";
                const int count = piece > 0 ? piece : uneven (rng);
                // append returns how many samples it took, and that count drives the loop.
                taken += window.append (asFloat.data() + taken, std::min (count, n - taken));
            }
            ASSERT_EQ (n, window.count());
            // A full window accepts nothing more.
            EXPECT_EQ (0, window.append (asFloat.data(), 1)) << what << ": a whole window takes no more";
            EXPECT_EQ (expected, window.estimate (scratch)) << what << ", pieces of " << piece;

            // Cleared, it starts a window anew.
            window.clear();
            window.append (asFloat.data(), n);
            EXPECT_EQ (expected, window.estimate (scratch)) << what << " after clear";
        }
    }
    // At least one signal must give a pitch, so the equalities are not only ever between zeros.
    EXPECT_TRUE (anyPitched);
}

TEST (PitchTracker, NonFiniteWindowCountsAsGapAndTrackingResumes)
{
    const auto pitched = sine (441.0, 44100.0, 1024);
    std::vector<double> broken = pitched;
    broken[100] = std::numeric_limits<double>::quiet_NaN();
    broken[700] = std::numeric_limits<double>::infinity();

    PitchTracker tracker;
    // A fresh tracker fed a broken window stays at -1.
    EXPECT_EQ (0.0, tracker.track (broken.data(), 0, 1024));
    EXPECT_EQ (-1, tracker.confidence);

    // Two pitched windows bring confidence to 2, so the broken window is then held at 1.
    tracker.track (pitched.data(), 0, 1024);
    tracker.track (pitched.data(), 0, 1024);
    EXPECT_EQ (441.0, tracker.track (broken.data(), 0, 1024)) << "held through the gap";
    EXPECT_EQ (1, tracker.confidence);

    EXPECT_EQ (441.0, tracker.track (pitched.data(), 0, 1024));
    EXPECT_EQ (2, tracker.confidence);
}
} // namespace
