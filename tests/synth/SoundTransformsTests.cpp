#include "synth/LoopSearches.h"
#include "synth/ResampleKernels.h"
#include "synth/SoundTransforms.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace
{
using Channels = std::vector<std::vector<float>>;
constexpr double pi = 3.14159265358979323846;

std::vector<const float*> readPointers (const Channels& channels)
{
    std::vector<const float*> pointers;
    for (const auto& c : channels)
        pointers.push_back (c.data());
    return pointers;
}

std::vector<float*> writePointers (Channels& channels)
{
    std::vector<float*> pointers;
    for (auto& c : channels)
        pointers.push_back (c.data());
    return pointers;
}

std::vector<float> noise (int length, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> out ((size_t) length);
    for (auto& s : out)
        s = dist (rng);
    return out;
}

// Square wave of exactly +1 / -1. Its products are exact integers in float,
// so a loop-point search over it has no rounding noise at all.
std::vector<float> squareWave (int length, int period)
{
    std::vector<float> out ((size_t) length);
    for (int t = 0; t < length; ++t)
        out[(size_t) t] = (t % period) < period / 2 ? 1.0f : -1.0f;
    return out;
}

// A voice-like sound that is nearly but not exactly periodic: two harmonics
// fading to 30 % over the sound, starting near its peak so that a loop that
// jumped straight back to the head would land far from where it left.
std::vector<float> fadingTone (int length, double period, double phase)
{
    std::vector<float> out ((size_t) length);
    for (int t = 0; t < length; ++t)
    {
        const double a = 2.0 * pi * t / period + phase;
        const double level = 1.0 - 0.7 * t / length;
        out[(size_t) t] = (float) (level * (std::sin (a) + 0.5 * std::sin (2.0 * a + 0.7)));
    }
    return out;
}

// ---------------------------------------------------------------------------
// Transposition

struct LengthCase
{
    int sourceLength, rootNote, semitones, expected;
};

std::ostream& operator<<(std::ostream& os, const LengthCase& c)
{
    return os << c.sourceLength << " samples, root " << c.rootNote << ", " << c.semitones << " semitones";
}

class TransposedLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P (TransposedLengthTest, MatchesRoundedRatio)
{
    const auto& c = GetParam();
    EXPECT_EQ (transposedLength (c.sourceLength, c.rootNote, c.semitones), c.expected);
}

INSTANTIATE_TEST_SUITE_P (
    Shifts, TransposedLengthTest,
    ::testing::Values (
        LengthCase { 3072, 60, 0, 3072 },   // unison keeps the length
        LengthCase { 3072, 60, 12, 1536 },  // an octave up halves it
        LengthCase { 3072, 60, -12, 6144 }, // an octave down doubles it
        LengthCase { 3072, 60, 7, 2050 },   // 3072 / 1.4983 = 2050.3 rounds down
        LengthCase { 3072, 60, -5, 4101 },  // 3072 / 0.7492 = 4100.6 rounds up
        LengthCase { 3072, 0, 0, 3072 },    // root 0 is still a valid note
        LengthCase { 3072, 60, 151, 1 },    // 3072 / 6137 + 0.5 is still just above 1
        LengthCase { 3072, 60, 152, 0 },    // ... one semitone more rounds to nothing
        LengthCase { 3072, 60, -4000, 0 },  // more samples than an int can count
        LengthCase { 3072, -1, 0, 0 },      // no known pitch, nothing to play
        LengthCase { 0, 60, 0, 0 }));       // no sound at all

TEST (TranspositionRatioTest, OctavesAreExactPowersOfTwo)
{
    EXPECT_EQ (transpositionRatio (0), 1.0f);
    EXPECT_EQ (transpositionRatio (12), 2.0f);
    EXPECT_EQ (transpositionRatio (-12), 0.5f);
    EXPECT_EQ (transpositionRatio (-24), 0.25f);
    EXPECT_NEAR (transpositionRatio (7), 1.4983071f, 1e-6f);
}

class TransposeChannelTest : public ::testing::Test
{
protected:
    static constexpr int sourceLength = 3072;
    const std::vector<float> source = noise (sourceLength, 1);

    std::vector<float> transpose (int semitones) const
    {
        const int length = transposedLength (sourceLength, 60, semitones);
        std::vector<float> out ((size_t) length, std::numeric_limits<float>::quiet_NaN());
        transposeChannel (source.data(), sourceLength, transpositionRatio (semitones), out.data(), length);
        return out;
    }
};

TEST_F (TransposeChannelTest, UnisonCopiesTheSound)
{
    EXPECT_EQ (transpose (0), source);
}

TEST_F (TransposeChannelTest, OctaveUpTakesEverySecondSample)
{
    const auto out = transpose (12);
    ASSERT_EQ (out.size(), 1536u);
    for (size_t j = 0; j < out.size(); ++j)
        ASSERT_EQ (out[j], source[2 * j]) << "at " << j;
}

TEST_F (TransposeChannelTest, OctaveDownInterpolatesHalfwayAndHoldsTheLastSample)
{
    const auto out = transpose (-12);
    ASSERT_EQ (out.size(), 6144u);

    for (size_t j = 0; j + 1 < out.size(); ++j)
    {
        const size_t i = j / 2;
        const float expected = (j % 2 == 0) ? source[i] : 0.5f * (source[i] + source[i + 1]);
        ASSERT_FLOAT_EQ (out[j], expected) << "at " << j;
    }
    EXPECT_EQ (out.back(), source.back());
}

// Linear interpolation reproduces a straight line: for any ratio, reading a
// ramp at position x gives x, until the read runs past the last sample,
// which is then held.
TEST_F (TransposeChannelTest, ReadsARampAtFractionalPositions)
{
    std::vector<float> ramp (sourceLength);
    for (int i = 0; i < sourceLength; ++i)
        ramp[(size_t) i] = (float) i;

    for (int semitones : { 7, -5, 1, -19 })
    {
        const float ratio = transpositionRatio (semitones);
        const int length = transposedLength (sourceLength, 60, semitones);
        std::vector<float> out ((size_t) length);
        transposeChannel (ramp.data(), sourceLength, ratio, out.data(), length);

        for (int j = 0; j < length; ++j)
        {
            const float expected = std::min ((float) j * ratio, (float) (sourceLength - 1));
            ASSERT_NEAR (out[(size_t) j], expected, 1e-3f) << semitones << " semitones, at " << j;
        }
    }
}

// The vector loops must give every sample exactly as resampledSample does,
// bit for bit: the voices' output is compared sample for sample with renders
// made before, on machines with and without the wider loop. Every ratio a
// melody can ask for, runs that start anywhere (also mid-group) and run into
// the held last sample and the silence after it, and sources short enough that
// a group's inputs reach the source's end.
TEST (ResampleKernelsTest, EveryKernelWritesWhatResampledSampleGives)
{
    using Kernel = int (*) (const float*, int, float, int, float*, int) noexcept;
    struct Named
    {
        const char* name;
        Kernel kernel;
    };
    const Named kernels[] = { { "fourWide", &ResampleKernels::fourWide }, { "eightWide", &ResampleKernels::eightWide } };
    if (! ResampleKernels::hasEightWide())
        std::cout << "this processor has no AVX2: eightWide is checked to write nothing\n";

    const auto sameBits = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; };
    for (const int sourceLength : { 3072, 13, 9 })
    {
        const auto source = noise (sourceLength, 7);
        for (int semitones = -96; semitones <= 40; ++semitones)
        {
            const float ratio = transpositionRatio (semitones);
            const int length = transposedLength (sourceLength, 60, semitones) + 5; // a little past the end
            // Interior samples: both neighbours inside the source.
            int interior = 0;
            while (interior < length && (int) ((float) interior * ratio) < sourceLength - 1)
                ++interior;

            for (const int start : { 0, 1, 3, 7, interior / 2 + 5, std::max (interior - 11, 0) })
            {
                const int count = std::max (interior - start, 0);
                for (const auto& named : kernels)
                {
                    std::vector<float> out ((size_t) count + 1, std::numeric_limits<float>::quiet_NaN());
                    const int written = named.kernel (source.data(), sourceLength, ratio, start, out.data(), count);
                    const bool wide = named.kernel != &ResampleKernels::eightWide || ResampleKernels::hasEightWide();
                    const int group = named.kernel == &ResampleKernels::eightWide ? 8 : 4;
                    ASSERT_EQ (written, wide ? count - count % group : 0) << named.name;
                    for (int k = 0; k < written; ++k)
                        ASSERT_TRUE (sameBits (out[(size_t) k], resampledSample (source.data(), sourceLength, ratio, start + k)))
                            << named.name << ", source of " << sourceLength << ", " << semitones << " semitones, sample "
                            << start + k;
                    ASSERT_TRUE (std::isnan (out[(size_t) count])) << named.name << " wrote past its count";
                }

                // The whole range, held sample and silence included.
                const int all = std::max (length - start, 0);
                std::vector<float> out ((size_t) all);
                transposeRange (source.data(), sourceLength, ratio, start, out.data(), all);
                for (int k = 0; k < all; ++k)
                    ASSERT_TRUE (sameBits (out[(size_t) k], resampledSample (source.data(), sourceLength, ratio, start + k)))
                        << "transposeRange, source of " << sourceLength << ", " << semitones << " semitones, sample "
                        << start + k;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Loop point

// The search, written straight from its definition, one shift at a time.
int loopPointByDefinition (const Channels& channels, int length)
{
    const int m = length / 4;
    std::vector<float> d ((size_t) m);
    for (int j = 0; j < m; ++j)
    {
        float sum = 0.0f;
        for (const auto& c : channels)
            sum += c[(size_t) (4 * j)];
        d[(size_t) j] = sum / (float) channels.size();
    }

    const int k = (int) (m * 0.6);
    const int base = m - k;
    float best = std::numeric_limits<float>::lowest();
    int bestShift = 0;
    for (int i = 0; i < k; ++i)
    {
        const int len = k - i;
        float sum = 0.0f;
        for (int h = 0; h < len; ++h)
            sum += d[(size_t) h] * d[(size_t) (base + i + h)];
        const float r = sum / (float) len;
        if (r > best)
        {
            best = r;
            bestShift = i;
        }
    }
    return (base + bestShift) * 4;
}

int loopPointOf (const Channels& channels)
{
    const auto pointers = readPointers (channels);
    return findLoopPoint (pointers.data(), (int) channels.size(), (int) channels[0].size());
}

// First delay the search looks at, in samples.
int searchStart (int length)
{
    const int m = length / 4;
    return (m - (int) (m * 0.6)) * 4;
}

TEST (FindLoopPointTest, SoundsShorterThanFourSamplesLoopAtZero)
{
    const float samples[3] = { 0.5f, -0.5f, 0.25f };
    const float* channels[1] = { samples };
    for (int length = 0; length < 4; ++length)
        EXPECT_EQ (findLoopPoint (channels, 1, length), 0) << "length " << length;
}

// Equal scores go to the earliest delay: a constant sound matches itself
// equally well everywhere (every mean product is exactly 1), so the loop
// point is the start of the search range, 1232 for 3072 samples.
TEST (FindLoopPointTest, TiesGoToTheEarliestDelay)
{
    const Channels constant { std::vector<float> (3072, 1.0f) };
    EXPECT_EQ (searchStart (3072), 1232);
    EXPECT_EQ (loopPointOf (constant), 1232);
}

// A +-1 square wave whose period P is a multiple of 4 gives a guide that is
// itself exactly +-1 and periodic. Its mean product over an overlap is
// exactly 1 where the delayed sound equals the head over the whole overlap,
// and below 1 elsewhere, as long as the overlap spans a period. So the first
// delay in the search range that is a whole number of periods scores the
// maximum first and must be the loop point: exactly, not within a tolerance.
// (Later, very short overlaps can tie at 1 by chance; they must lose the tie.)
TEST (FindLoopPointTest, SquareWaveLoopsAtTheFirstWholePeriodInRange)
{
    const int length = 3072;
    for (int period : { 16, 100, 244, 400, 1000 })
    {
        const Channels sound { squareWave (length, period) };
        const int start = searchStart (length);
        const int expected = (start + period - 1) / period * period;
        EXPECT_EQ (loopPointOf (sound), expected) << "period " << period;
    }
}

// Left and right carry the same square wave with opposite disturbances of
// +-0.5: their mean is the clean wave exactly, so the stereo sound must loop
// where the clean one does. Listening to one channel alone would not.
TEST (FindLoopPointTest, AveragesTheChannels)
{
    const int length = 3072;
    const auto clean = squareWave (length, 100);
    std::mt19937 rng (7);
    Channels stereo (2, std::vector<float> ((size_t) length));
    for (size_t t = 0; t < clean.size(); ++t)
    {
        const float disturbance = (rng() % 2 == 0) ? 0.5f : -0.5f;
        stereo[0][t] = clean[t] + disturbance;
        stereo[1][t] = clean[t] - disturbance;
    }

    const int expected = loopPointOf (Channels { clean });
    EXPECT_EQ (loopPointOf (stereo), expected);
    EXPECT_NE (loopPointOf (Channels { stereo[0] }), expected);
}

// The search is scheduled several delays at a time; it must pick exactly the
// delay the one-at-a-time definition picks, for lengths that do and do not
// fill the last group and for every channel count.
TEST (FindLoopPointTest, AgreesWithTheDefinitionOnNoise)
{
    unsigned seed = 10;
    for (int length : { 4, 7, 40, 53, 100, 1000, 3072, 3075, 6144, 12288 })
    {
        for (int numChannels : { 1, 2, 3 })
        {
            Channels sound;
            for (int c = 0; c < numChannels; ++c)
                sound.push_back (noise (length, seed++));
            EXPECT_EQ (loopPointOf (sound), loopPointByDefinition (sound, length))
                << length << " samples, " << numChannels << " channels";
        }
    }
}

TEST (FindLoopPointTest, StaysInsideTheSearchRange)
{
    for (int length : { 3072, 6144, 1536 })
    {
        const Channels sound { fadingTone (length, 97.3, 1.2) };
        const int loop = loopPointOf (sound);
        EXPECT_GE (loop, searchStart (length));
        EXPECT_LE (loop, (length / 4 - 1) * 4);
        EXPECT_EQ (loop % 4, 0);
    }
}

// ---------------------------------------------------------------------------
// Screened loop-point search: it must choose exactly the shift the full search
// chooses, for sounds whose best scores lie far apart and for those whose
// scores tie or nearly tie (steady tones, square waves, constants, silence),
// at amplitudes where float products underflow and where they are large.

struct ScreenCase
{
    std::string name;
    Channels sound;
};

std::ostream& operator<<(std::ostream& os, const ScreenCase& c) { return os << c.name; }

std::vector<float> scaled (std::vector<float> v, float gain)
{
    for (auto& s : v)
        s *= gain;
    return v;
}

std::vector<float> steadySine (int length, double period)
{
    std::vector<float> out ((size_t) length);
    for (int t = 0; t < length; ++t)
        out[(size_t) t] = (float) std::sin (2.0 * pi * t / period);
    return out;
}

std::vector<ScreenCase> screenCases()
{
    std::vector<ScreenCase> cases;
    for (int length : { 6144, 12288, 49152 })
    {
        const std::string n = std::to_string (length);
        auto add = [&] (const std::string& what, Channels sound) {
            cases.push_back ({ what + " " + n, std::move (sound) });
        };
        add ("fading tone", { fadingTone (length, 97.3 * length / 3072, 1.2) });
        add ("stereo fading tones", { fadingTone (length, 61.7 * length / 3072, 0.3), fadingTone (length, 61.7 * length / 3072, 2.0) });
        add ("steady sine", { steadySine (length, 172.0) });
        add ("steady sine, period off the guide", { steadySine (length, 173.37) });
        add ("square wave", { squareWave (length, 400) });
        add ("noise", { noise (length, (unsigned) length) });
        add ("constant", { std::vector<float> ((size_t) length, 0.25f) });
        add ("silence", { std::vector<float> ((size_t) length, 0.0f) });
        add ("tone at 1e-22", { scaled (fadingTone (length, 97.3, 0.4), 1.0e-22f) });
        add ("tone at 1e12", { scaled (fadingTone (length, 97.3, 0.4), 1.0e12f) });
    }
    return cases;
}

class ScreenedLoopPointTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P (ScreenedLoopPointTest, ChoosesWhatTheFullSearchChooses)
{
    const auto& sound = GetParam().sound;
    const int length = (int) sound[0].size();
    const auto pointers = readPointers (sound);

    CorrelationScratch scratch;
    scratch.reserve (LoopPointSearch::searchWidthFor (49152));
    LoopPointSearch search;
    search.reserve (length, &scratch);
    std::vector<float> guide ((size_t) length / 4 + 1);
    search.begin (pointers.data(), (int) sound.size(), length, guide.data());
    long long unlimited = std::numeric_limits<long long>::max();
    ASSERT_TRUE (search.advance (unlimited));

    EXPECT_EQ (search.loopPoint(), loopPointByDefinition (sound, length));
}

INSTANTIATE_TEST_SUITE_P (Sounds, ScreenedLoopPointTest, ::testing::ValuesIn (screenCases()),
                          [] (const auto& testInfo) { return testNameFrom (testInfo.param.name); });

// A note prepared ahead searches a little at a time; notes started on demand
// search in one go and use the same scratch in between. The search in steps
// then starts its transform again, and both find the full search's loop point.
TEST (ScreenedLoopPointSearch, SearchInStepsSurvivesOthersUsingTheScratch)
{
    const int length = 24576;
    const Channels ahead { fadingTone (length, 173.1, 0.9) };
    const Channels onDemand { fadingTone (length, 388.4, 2.5), fadingTone (length, 388.4, 0.1) };
    const auto aheadPointers = readPointers (ahead);
    const auto onDemandPointers = readPointers (onDemand);
    const int onDemandLoop = loopPointByDefinition (onDemand, length);

    CorrelationScratch scratch;
    scratch.reserve (LoopPointSearch::searchWidthFor (length));
    LoopPointSearch stepped, oneGo;
    stepped.reserve (length, &scratch);
    oneGo.reserve (length, &scratch);
    std::vector<float> guideA ((size_t) length / 4), guideB ((size_t) length / 4);
    stepped.begin (aheadPointers.data(), 1, length, guideA.data());

    bool done = false;
    int turns = 0;
    for (; turns < 100000 && ! done; ++turns)
    {
        long long budget = 3000;
        done = stepped.advance (budget);
        if (turns % 7 == 3 && turns < 40)
        {
            oneGo.begin (onDemandPointers.data(), 2, length, guideB.data());
            long long unlimited = std::numeric_limits<long long>::max();
            ASSERT_TRUE (oneGo.advance (unlimited));
            EXPECT_EQ (oneGo.loopPoint(), onDemandLoop);
        }
    }
    ASSERT_TRUE (done);
    EXPECT_GT (turns, 40);
    EXPECT_EQ (stepped.loopPoint(), loopPointByDefinition (ahead, length));
}

// Worked a little at a time, as the blocks of a few samples at 192 kHz work
// it, no step of a search takes much more than it was given, whatever it is
// doing (the guide, the transform's passes, the bounds, the sums): a few
// thousand multiply-adds. One step of ten thousand would be several
// microseconds on top of such a block's plan.
TEST (ScreenedLoopPointSearch, NoStepTakesMoreThanAFewThousandMultiplyAdds)
{
    for (int length : { 12288, 196608 })
    {
        SCOPED_TRACE (length);
        const Channels sound { fadingTone (length, 173.1 * length / 3072, 0.9), fadingTone (length, 173.1 * length / 3072, 2.1) };
        const auto pointers = readPointers (sound);
        LoopSearches searches;
        searches.reserve (1, length);
        LoopSearches::Job job;
        const ResampledSound resampled { pointers.data(), 2, length, 1.0f, length };

        long long largestStep = 0;
        int steps = 0;
        bool done = false;
        while (! done)
        {
            long long budget = 100;
            done = searches.work (job, resampled, budget, false);
            largestStep = std::max (largestStep, 100 - budget);
            ++steps;
        }
        EXPECT_LE (largestStep, 4608);
        EXPECT_GT (steps, 100);
        EXPECT_EQ (searches.loopPoint (job), loopPointByDefinition (sound, length));
        searches.release (job);
    }
}

// The screen keeps the winner and, for a voiced sound, little else: the
// shifts near each whole number of periods. Without a scratch, or for values
// a float sum could overflow on, it declines and the full search runs.
TEST (CorrelationScreenTest, KeepsTheWinnerAmongFewShiftsAndDeclinesWhatItCannotBound)
{
    const int length = 49152;
    const Channels tone { fadingTone (length, 412.0, 0.6) };
    const int width = LoopPointSearch::searchWidthFor (length);
    const int base = length / 4 - width;
    std::vector<float> guide ((size_t) length / 4);
    for (int j = 0; j < length / 4; ++j)
        guide[(size_t) j] = tone[0][(size_t) (4 * j)];

    CorrelationScratch scratch;
    scratch.reserve (width);
    CorrelationScreen screen;
    screen.reserve (width);
    ASSERT_TRUE (screen.begin (&scratch, guide.data(), guide.data() + base, width));
    long long unlimited = std::numeric_limits<long long>::max();
    ASSERT_TRUE (screen.advance (unlimited));

    const int winner = loopPointByDefinition (tone, length) / 4 - base;
    const std::vector<int> kept (screen.candidates(), screen.candidates() + screen.candidateCount());
    EXPECT_TRUE (std::find (kept.begin(), kept.end(), winner) != kept.end()) << "winner " << winner;
    EXPECT_LT (screen.candidateCount(), width / 20);
    EXPECT_TRUE (std::is_sorted (kept.begin(), kept.end()));

    EXPECT_FALSE (screen.begin (nullptr, guide.data(), guide.data() + base, width));
    EXPECT_FALSE (screen.begin (&scratch, guide.data(), guide.data() + base, width + 1));
    auto loud = guide;
    loud[17] = 3.0e20f;
    EXPECT_FALSE (screen.begin (&scratch, loud.data(), loud.data() + base, width));
    auto broken = guide;
    broken[(size_t) base + 5] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE (screen.begin (&scratch, broken.data(), broken.data() + base, width));
}

// ---------------------------------------------------------------------------
// Loop seam

struct SeamCase
{
    const char* name;
    std::vector<float> play;
    int playPosition;
    std::vector<float> sound;
    std::vector<float> expected;
};

std::ostream& operator<<(std::ostream& os, const SeamCase& c) { return os << c.name; }

class LoopSeamTest : public ::testing::TestWithParam<SeamCase> {};

TEST_P (LoopSeamTest, SplicesTailIntoHead)
{
    const auto& c = GetParam();
    const Channels play { c.play };
    const Channels sound { c.sound };
    const int expectedLength = (int) c.expected.size();
    ASSERT_EQ (loopSeamLength ((int) c.play.size(), c.playPosition, (int) c.sound.size()), expectedLength);

    Channels out { std::vector<float> ((size_t) expectedLength, -99.0f) };
    const auto p = readPointers (play);
    const auto s = readPointers (sound);
    const auto o = writePointers (out);
    const int length = buildLoopSeam (p.data(), (int) c.play.size(), c.playPosition,
                                      s.data(), (int) c.sound.size(), 1, o.data());

    ASSERT_EQ (length, expectedLength);
    for (int k = 0; k < length; ++k)
        EXPECT_NEAR (out[0][(size_t) k], c.expected[(size_t) k], 1e-5f) << "at " << k;
}

INSTANTIATE_TEST_SUITE_P (
    Cases, LoopSeamTest,
    ::testing::Values (
        // Tail of 4 longer than the 3-sample sound: fade over 3, w = 0, 1/3, 2/3,
        // then the rest of the tail.
        SeamCase { "LongTail", { 10, 11, 12, 13, 14, 15 }, 2, { 0, 3, 6 },
                   { 12, 13 * 2.0f / 3 + 3 * 1.0f / 3, 14 * 1.0f / 3 + 6 * 2.0f / 3, 15 } },
        // Tail of 1: a one-sample fade (w = 0 keeps it), then the rest of the sound.
        SeamCase { "ShortTail", { 10, 11, 12, 13, 14, 15 }, 5, { 0, 3, 6 }, { 15, 3, 6 } },
        // Nothing left to play: the sound starts over from its head.
        SeamCase { "NoTail", { 10, 11, 12 }, 3, { 0, 3, 6 }, { 0, 3, 6 } },
        SeamCase { "PastTheEnd", { 10, 11, 12 }, 7, { 0, 3, 6 }, { 0, 3, 6 } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// What the voice does, sample by sample: play the current buffer, and on
// reaching the loop point rebuild it in place with a seam.
Channels playLooped (const Channels& sound, int loopLength, int numSamples)
{
    const int soundLength = (int) sound[0].size();
    const auto soundPointers = readPointers (sound);
    Channels play = sound;
    int playLength = soundLength;
    int position = 0;
    Channels stream (sound.size());

    for (int t = 0; t < numSamples; ++t)
    {
        if (position >= loopLength)
        {
            const int needed = loopSeamLength (playLength, position, soundLength);
            for (auto& c : play)
                c.resize (std::max (c.size(), (size_t) needed));
            const auto in = readPointers (play);
            const auto out = writePointers (play);
            playLength = buildLoopSeam (in.data(), playLength, position,
                                        soundPointers.data(), soundLength,
                                        (int) sound.size(), out.data());
            position = 0;
        }
        if (position >= playLength)
            break;
        for (size_t c = 0; c < sound.size(); ++c)
            stream[c].push_back (play[c][(size_t) position]);
        ++position;
    }
    return stream;
}

float largestStep (const std::vector<float>& x)
{
    float step = 0.0f;
    for (size_t t = 1; t < x.size(); ++t)
        step = std::max (step, std::fabs (x[t] - x[t - 1]));
    return step;
}

struct LoopingCase
{
    const char* name;
    Channels sound;
};

std::ostream& operator<<(std::ostream& os, const LoopingCase& c) { return os << c.name; }

class LoopedPlaybackTest : public ::testing::TestWithParam<LoopingCase> {};

// Over many passes the looped stream never jumps by more than the sound itself
// does from one sample to the next (the seam crossfades the continuation into
// the head instead of cutting), and from sample N - loopLength on it repeats
// with period loopLength. (When the loop point lies before the middle of the
// sound, the second pass still carries part of the first seam's crossfade, so
// the repetition starts there rather than at the first loop.)
TEST_P (LoopedPlaybackTest, IsContinuousAndPeriodic)
{
    const auto& sound = GetParam().sound;
    const int soundLength = (int) sound[0].size();
    const int loopLength = loopPointOf (sound);
    ASSERT_GT (loopLength, 0);

    const int numSamples = 12 * soundLength;
    const auto stream = playLooped (sound, loopLength, numSamples);

    for (size_t c = 0; c < sound.size(); ++c)
    {
        ASSERT_EQ ((int) stream[c].size(), numSamples) << "playback stopped";
        EXPECT_LE (largestStep (stream[c]), largestStep (sound[c]) + 1e-6f) << "channel " << c;

        for (int t = soundLength - loopLength; t + loopLength < numSamples; ++t)
            ASSERT_EQ (stream[c][(size_t) (t + loopLength)], stream[c][(size_t) t])
                << "channel " << c << ", sample " << t << ", loop " << loopLength;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Sounds, LoopedPlaybackTest,
    ::testing::Values (
        LoopingCase { "EarlyLoopPoint", { fadingTone (3072, 101.0, 1.2) } },
        LoopingCase { "LateLoopPoint", { fadingTone (3072, 333.0, 1.2) } },
        LoopingCase { "Stereo", { fadingTone (3072, 97.3, 1.2), fadingTone (3072, 97.3, 2.0) } },
        LoopingCase { "OctaveDown", { fadingTone (6144, 202.0, 0.4) } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// With a loop point of 0 a seam is made before every sample; playback must
// still go on rather than stall or run dry.
TEST (LoopedPlaybackTest, TinySoundKeepsPlaying)
{
    const Channels sound { { 0.25f, -0.5f, 1.0f } };
    ASSERT_EQ (loopPointOf (sound), 0);
    const auto stream = playLooped (sound, 0, 200);
    ASSERT_EQ (stream[0].size(), 200u);
    for (float s : stream[0])
        EXPECT_TRUE (s >= -0.5f && s <= 1.0f) << s;
}

// Building the seam in place (as the voice does, to avoid allocating) must give
// the same buffer as building it into fresh storage.
TEST (LoopSeamInPlaceTest, MatchesSeparateStorage)
{
    const int soundLength = 500;
    const Channels sound { noise (soundLength, 3), noise (soundLength, 4) };
    const auto s = readPointers (sound);

    for (int position : { 0, 1, 137, 499, 500, 620 })
    {
        for (int playLength : { 500, 700 })
        {
            const Channels play { noise (playLength, 5), noise (playLength, 6) };
            const int length = loopSeamLength (playLength, position, soundLength);

            Channels separate (2, std::vector<float> ((size_t) length));
            const auto p = readPointers (play);
            const auto o = writePointers (separate);
            ASSERT_EQ (buildLoopSeam (p.data(), playLength, position, s.data(), soundLength, 2, o.data()), length);

            Channels inPlace = play;
            for (auto& c : inPlace)
                c.resize (std::max ((size_t) length, c.size()));
            const auto ip = readPointers (inPlace);
            const auto io = writePointers (inPlace);
            ASSERT_EQ (buildLoopSeam (ip.data(), playLength, position, s.data(), soundLength, 2, io.data()), length);

            for (size_t c = 0; c < 2; ++c)
                for (int k = 0; k < length; ++k)
                    ASSERT_EQ (inPlace[c][(size_t) k], separate[c][(size_t) k])
                        << "position " << position << ", play " << playLength << ", at " << k;
        }
    }
}
} // namespace
