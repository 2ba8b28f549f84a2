#include "sequencer/CurrentTimbre.h"
#include "sequencer/StepTiming.h"
#include "sequencer/TimbreCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using Channels = std::vector<std::vector<float>>;

    struct Entry
    {
        int note, confidence;
    };

    std::vector<Entry> repeat (int count, Entry e)
    {
        return std::vector<Entry> (static_cast<size_t> (count), e);
    }

    std::vector<Entry> operator+ (std::vector<Entry> a, const std::vector<Entry>& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    }

    int stableRunOf (const std::vector<Entry>& entries)
    {
        std::vector<int> notes, confidences;
        for (const auto& e : entries)
        {
            notes.push_back (e.note);
            confidences.push_back (e.confidence);
        }
        return findStableRun (notes.data(), confidences.data(), static_cast<int> (entries.size()));
    }

    std::vector<float*> pointersTo (Channels& channels)
    {
        std::vector<float*> p;
        for (auto& c : channels)
            p.push_back (c.data());
        return p;
    }

    std::vector<const float*> constPointersTo (const Channels& channels)
    {
        std::vector<const float*> p;
        for (const auto& c : channels)
            p.push_back (c.data());
        return p;
    }

    Channels timbreStorage (int channels, float fill = 0.0f)
    {
        return Channels (static_cast<size_t> (channels), std::vector<float> (timbreSamples, fill));
    }
}

//==============================================================================
namespace
{
    struct RunCase
    {
        const char* name;
        std::vector<Entry> entries;
        int expectedStart;
    };
}

class StableRunTable : public ::testing::TestWithParam<RunCase> {};

TEST_P (StableRunTable, FindsTheFirstSixWindowRunAtFullConfidence)
{
    EXPECT_EQ (stableRunOf (GetParam().entries), GetParam().expectedStart);
}

INSTANTIATE_TEST_SUITE_P (
    TimbreCapture, StableRunTable,
    ::testing::Values (
        RunCase { "FiveWindowsAreTooFew", repeat (5, { 60, 5 }), -1 },
        RunCase { "SixWindowsFromTheStart", repeat (6, { 60, 5 }), 0 },
        RunCase { "BrokenByLowerConfidence", repeat (3, { 60, 5 }) + repeat (1, { 60, 4 }) + repeat (5, { 60, 5 }), -1 },
        RunCase { "BrokenByAnotherNote", repeat (3, { 60, 5 }) + repeat (1, { 62, 5 }) + repeat (5, { 60, 5 }), -1 },
        RunCase { "AnotherNoteStartsItsOwnRun", repeat (2, { 60, 5 }) + repeat (6, { 62, 5 }), 2 },
        RunCase { "OnePartLongEnough", repeat (2, { 60, 5 }) + repeat (1, { 60, 2 }) + repeat (6, { 60, 5 }), 3 },
        RunCase { "FirstRunBeatsALongerLaterOne",
                  repeat (1, { 60, 0 }) + repeat (6, { 64, 5 }) + repeat (1, { 64, 3 }) + repeat (9, { 67, 5 }), 1 },
        RunCase { "ConfidenceBelowFiveNeverCounts", repeat (10, { 60, 4 }), -1 }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
class ExtractTimbre : public ::testing::Test
{
protected:
    // Two channels of a slow ramp with a single peak of 2 at channel 1, sample 2000.
    Channels recording = [] {
        Channels r (2, std::vector<float> (8192));
        for (size_t k = 0; k < 8192; ++k)
        {
            r[0][k] = static_cast<float> (k) * 1.0e-4f;
            r[1][k] = -static_cast<float> (k) * 1.0e-4f;
        }
        r[1][2000] = 2.0f;
        return r;
    }();
};

TEST_F (ExtractTimbre, RunAtZeroCutsTheSecondToFourthWindowsNormalised)
{
    Channels timbre = timbreStorage (2);
    ASSERT_TRUE (extractTimbre (constPointersTo (recording).data(), 2, 8192, 0, pointersTo (timbre).data()));
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < timbreSamples; ++k)
            ASSERT_EQ (timbre[static_cast<size_t> (c)][static_cast<size_t> (k)], recording[static_cast<size_t> (c)][static_cast<size_t> (1024 + k)] * 0.5f)
                << "channel " << c << " sample " << k;
    EXPECT_EQ (timbre[1][2000 - 1024], 1.0f);
}

TEST_F (ExtractTimbre, RunTooNearTheEndLeavesTheTimbreAlone)
{
    const std::pair<int64_t, bool> cases[] = { { 4096, true }, { 4095, false } };
    for (const auto& [length, fits] : cases)
    {
        Channels timbre = timbreStorage (2, 7.0f);
        EXPECT_EQ (extractTimbre (constPointersTo (recording).data(), 2, length, 0, pointersTo (timbre).data()), fits);
        EXPECT_EQ (timbre[0][5] == 7.0f, ! fits) << "length " << length;
    }
    Channels timbre = timbreStorage (2, 7.0f);
    EXPECT_FALSE (extractTimbre (constPointersTo (recording).data(), 2, 8192, 5, pointersTo (timbre).data())); // 6144 + 3072 > 8192
    EXPECT_EQ (timbre[1][0], 7.0f);
}

TEST (TimbreCapture, SilentRecordingIsCopiedUnchanged)
{
    Channels silent (2, std::vector<float> (8192, 0.0f));
    Channels timbre = timbreStorage (2, 7.0f);
    ASSERT_TRUE (extractTimbre (constPointersTo (silent).data(), 2, 8192, 1, pointersTo (timbre).data()));
    for (const auto& channel : timbre)
        EXPECT_TRUE (std::all_of (channel.begin(), channel.end(), [] (float s) { return s == 0.0f; }));
}

TEST (TimbreCapture, ViewFadesInFromZeroAndOutToOneStepAboveZero)
{
    Channels timbre = timbreStorage (1);
    for (size_t k = 0; k < timbreSamples; ++k)
        timbre[0][k] = (k % 2 == 0 ? 1.0f : -0.75f);

    Channels view = timbreStorage (1);
    makeTimbreView (constPointersTo (timbre).data(), 1, timbreSamples, pointersTo (view).data());

    // Every sample against the fade's definition: over the first tenth the
    // gain rises from 0 by 1/F a sample, over the last tenth it falls from 1
    // by 1/F a sample (so it ends one step above 0), in between it is 1; all
    // times the view's gain. The steps are taken in single precision, so the
    // gains may stray from k/F by their accumulated rounding, no more.
    constexpr int length = (int) timbreSamples;
    constexpr int fade = length / 10;
    ASSERT_EQ (fade, 307);
    for (int k = 0; k < length; ++k)
    {
        double gain = 1.0;
        if (k < fade)
            gain = (double) k / fade;
        else if (k >= length - fade)
            gain = 1.0 - (double) (k - (length - fade)) / fade;
        const double expected = (double) timbre[0][(size_t) k] * gain * (double) timbreViewGain;
        ASSERT_NEAR (view[0][(size_t) k], expected, 1e-5 * timbreViewGain) << "sample " << k;
    }
    EXPECT_EQ (view[0][0], 0.0f);
    EXPECT_EQ (view[0][(size_t) length / 2], timbre[0][(size_t) length / 2] * timbreViewGain);

    // Made in place, the view comes out the same.
    makeTimbreView (constPointersTo (timbre).data(), 1, timbreSamples, pointersTo (timbre).data());
    EXPECT_EQ (timbre, view);
}

//==============================================================================
// Bounded recorder against the whole recording.

namespace
{
    // One cycle as the processor sees it: blocks of input, and one history
    // entry per analysis window, entry i completing at recording sample
    // firstWindowEnd + 1024 i (1024 in a play cycle; anything from 1 to the
    // first block's length in a delay cycle, whose first entry is dropped).
    struct CycleInput
    {
        int inputChannels = 2;
        Channels signal;              // per input channel, at least as long as all blocks
        std::vector<int> blockSizes;
        int64_t captureLength = 0;
        int firstWindowEnd = analysisWindowSamples;
        bool delayCycle = false;
        bool entriesBeforeBlock = true;
        std::vector<Entry> entries;   // available windows, in order
    };

    struct CaptureOutcome
    {
        bool captured = false;
        int runStart = -1;
        int note = -1;
        Channels timbre;
        bool lost = false;
    };

    int64_t totalSamples (const CycleInput& in)
    {
        int64_t total = 0;
        for (int n : in.blockSizes)
            total += n;
        return total;
    }

    // Entries whose windows complete within the first `samples` samples.
    size_t entriesCompletedBy (const CycleInput& in, int64_t samples)
    {
        size_t count = 0;
        while (count < in.entries.size()
               && in.firstWindowEnd + static_cast<int64_t> (count) * analysisWindowSamples <= samples)
            ++count;
        return count;
    }

    CaptureOutcome captureWithRecorder (const CycleInput& in, int maxBlockSize)
    {
        CaptureRecorder recorder;
        recorder.prepare (2, maxBlockSize);
        recorder.beginCycle (in.captureLength, in.delayCycle);
        CaptureOutcome out;
        out.timbre = timbreStorage (2);

        size_t told = 0;
        int64_t position = 0;
        auto tellUpTo = [&] (int64_t samples) {
            for (const size_t upTo = entriesCompletedBy (in, samples); told < upTo; ++told)
                recorder.addHistoryEntry (in.entries[told].note, in.entries[told].confidence);
        };

        for (int n : in.blockSizes)
        {
            std::vector<const float*> block;
            for (const auto& channel : in.signal)
                block.push_back (channel.data() + position);

            if (in.entriesBeforeBlock)
                tellUpTo (position + n);
            recorder.record (block.data(), in.inputChannels, n);
            if (! in.entriesBeforeBlock)
                tellUpTo (position + n);
            recorder.captureAhead (pointersTo (out.timbre).data(), n); // as the engine does every block
            position += n;
        }

        out.captured = recorder.captureTimbre (pointersTo (out.timbre).data());
        out.runStart = recorder.stableRunStart();
        out.note = recorder.stableRunNote();
        out.lost = recorder.lostNeededSamples();
        return out;
    }

    // The straightforward way: record everything into a buffer of the capture
    // length, drop the first entry after a delay cycle, search, cut.
    CaptureOutcome captureFromWholeRecording (const CycleInput& in)
    {
        const int64_t recorded = std::min (totalSamples (in), in.captureLength);
        Channels whole (2, std::vector<float> (static_cast<size_t> (in.captureLength), 0.0f));
        for (int c = 0; c < in.inputChannels; ++c)
            std::copy (in.signal[static_cast<size_t> (c)].begin(), in.signal[static_cast<size_t> (c)].begin() + recorded, whole[static_cast<size_t> (c)].begin());

        std::vector<Entry> history (in.entries.begin(),
                                    in.entries.begin() + static_cast<std::ptrdiff_t> (entriesCompletedBy (in, totalSamples (in))));
        if (in.delayCycle && ! history.empty())
            history.erase (history.begin());

        CaptureOutcome out;
        out.timbre = timbreStorage (2);
        out.runStart = stableRunOf (history);
        if (out.runStart >= 0)
        {
            out.note = history[static_cast<size_t> (out.runStart + 2)].note;
            out.captured = extractTimbre (constPointersTo (whole).data(), 2, in.captureLength, out.runStart,
                                          pointersTo (out.timbre).data());
        }
        return out;
    }

    void expectSameCapture (const CaptureOutcome& bounded, const CaptureOutcome& reference, const std::string& context)
    {
        EXPECT_FALSE (bounded.lost) << context;
        EXPECT_EQ (bounded.runStart, reference.runStart) << context;
        EXPECT_EQ (bounded.note, reference.note) << context;
        ASSERT_EQ (bounded.captured, reference.captured) << context;
        EXPECT_TRUE (! reference.captured || bounded.timbre == reference.timbre) << context;
    }

    Channels noise (std::mt19937& rng, int channels, int64_t length)
    {
        std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
        Channels out (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (length)));
        for (auto& channel : out)
            for (auto& s : channel)
                s = sample (rng);
        return out;
    }

    std::vector<int> blocksCovering (std::mt19937& rng, int64_t cycleEnd, int firstBlockMin, int maxBlock)
    {
        std::vector<int> sizes;
        int64_t total = 0;
        while (total < cycleEnd)
        {
            const int lo = sizes.empty() ? firstBlockMin : 1;
            const int n = std::uniform_int_distribution<int> (lo, maxBlock) (rng);
            sizes.push_back (n);
            total += n;
        }
        return sizes;
    }

    // Stretches of one note, mostly at full confidence, so runs start anywhere.
    std::vector<Entry> stretchyHistory (std::mt19937& rng, size_t count)
    {
        std::vector<Entry> entries;
        while (entries.size() < count)
        {
            const int length = std::uniform_int_distribution<int> (1, 9) (rng);
            const int note = 60 + 2 * std::uniform_int_distribution<int> (0, 2) (rng);
            for (int k = 0; k < length; ++k)
            {
                const bool steady = std::uniform_int_distribution<int> (0, 99) (rng) < 85;
                entries.push_back ({ note, steady ? 5 : std::uniform_int_distribution<int> (0, 4) (rng) });
            }
        }
        entries.resize (count);
        return entries;
    }
}

TEST (CaptureRecorder, MatchesTheWholeRecordingOnRandomCycles)
{
    std::mt19937 rng (20240611u);
    const int maxBlocks[] = { 64, 256, 480, 1024, 1500, 4096 };
    int captured = 0, tooLate = 0, noRun = 0;

    for (int trial = 0; trial < 400; ++trial)
    {
        const int maxBlock = maxBlocks[trial % 6];
        const int steps = 2 * std::uniform_int_distribution<int> (1, 6) (rng);
        const int stepSamples = std::uniform_int_distribution<int> (800, 6000) (rng);
        const int64_t cycleEnd = cycleLengthSamples (steps, stepSamples, std::uniform_int_distribution<int> (-8, 8) (rng));

        CycleInput in;
        in.delayCycle = trial % 2 == 1;
        in.entriesBeforeBlock = (trial / 2) % 2 == 0;
        in.inputChannels = trial % 5 == 0 ? 1 : 2;
        in.captureLength = captureLengthSamples (steps, stepSamples);
        if (trial % 4 == 3) // a short capture length as well, to reach its end
            in.captureLength = std::uniform_int_distribution<int64_t> (1, cycleEnd) (rng);

        in.firstWindowEnd = analysisWindowSamples;
        int firstBlockMin = 1;
        if (in.delayCycle)
        {
            in.firstWindowEnd = std::uniform_int_distribution<int> (1, maxBlock) (rng);
            firstBlockMin = in.firstWindowEnd;
        }
        in.blockSizes = blocksCovering (rng, cycleEnd, firstBlockMin, maxBlock);
        in.signal = noise (rng, 2, totalSamples (in));
        in.entries = stretchyHistory (rng, static_cast<size_t> (totalSamples (in) / analysisWindowSamples + 2));

        const auto reference = captureFromWholeRecording (in);
        captured += reference.captured ? 1 : 0;
        tooLate += reference.runStart >= 0 && ! reference.captured ? 1 : 0;
        noRun += reference.runStart < 0 ? 1 : 0;

        expectSameCapture (captureWithRecorder (in, maxBlock), reference, "trial " + std::to_string (trial));
        if (HasFatalFailure())
            return;
    }

    // The comparison must have covered every outcome.
    EXPECT_GT (captured, 100);
    EXPECT_GT (tooLate, 5);
    EXPECT_GT (noRun, 5);
}

namespace
{
    CycleInput smallCycle (std::vector<Entry> entries, bool delayCycle, int firstWindowEnd)
    {
        std::mt19937 rng (7u);
        CycleInput in;
        in.entries = std::move (entries);
        in.delayCycle = delayCycle;
        in.firstWindowEnd = firstWindowEnd;
        in.blockSizes = std::vector<int> (48, 512);
        in.captureLength = captureLengthSamples (8, 2500);
        in.signal = noise (rng, 2, totalSamples (in));
        return in;
    }
}

TEST (CaptureRecorder, DelayCycleNumbersEntriesWithoutTheDroppedFirstOne)
{
    struct Case
    {
        const char* name;
        std::vector<Entry> entries;
        int finalRunStart;
    };
    const Case cases[] = {
        // Six steady windows including the clock-starting one: five remain, so the
        // run is the later one, at final index 5.
        { "RunLosesItsFirstWindow", repeat (6, { 60, 5 }) + repeat (6, { 62, 5 }), 5 },
        // The run starts at original entry 1, which becomes entry 0.
        { "RunShiftsToIndexZero", repeat (1, { 57, 1 }) + repeat (6, { 60, 5 }), 0 },
    };

    for (const auto& c : cases)
    {
        const CycleInput in = smallCycle (c.entries, true, 300);
        const auto reference = captureFromWholeRecording (in);
        ASSERT_EQ (reference.runStart, c.finalRunStart) << c.name;
        expectSameCapture (captureWithRecorder (in, 512), reference, c.name);
    }
}

TEST (CaptureRecorder, RunAtZeroGivesItsNoteAndTheSecondToFourthWindows)
{
    CycleInput in = smallCycle (repeat (7, { 64, 5 }) + repeat (10, { 65, 2 }), false, analysisWindowSamples);
    in.signal[0][2000] = 1.0f; // the peak: normalising leaves the cut as recorded

    const auto bounded = captureWithRecorder (in, 512);
    ASSERT_TRUE (bounded.captured);
    EXPECT_EQ (bounded.runStart, 0);
    EXPECT_EQ (bounded.note, 64);
    for (size_t c = 0; c < 2; ++c)
        EXPECT_TRUE (std::equal (bounded.timbre[c].begin(), bounded.timbre[c].end(), in.signal[c].begin() + 1024))
            << "channel " << c;
}

TEST (CaptureRecorder, SlowestCycleNeedsNoMoreMemoryThanAnyOther)
{
    // Tempo 1, Bottom 1, Feel 0.5x at 384 kHz, 64 steps: a nominal recording of
    // almost six billion samples per channel.
    const int64_t nominal = captureLengthSamples (64, stepLength (1.0f, 1, 0, 384000.0));
    ASSERT_GT (nominal, static_cast<int64_t> (1) << 32);

    CaptureRecorder recorder;
    recorder.prepare (2, 512);
    EXPECT_LT (recorder.ringCapacity(), 16 * 1024); // a few windows, whatever the cycle length
    recorder.beginCycle (nominal, false);

    std::vector<float> left (512), right (512);
    const float* block[] = { left.data(), right.data() };
    for (int b = 0; b < 20; ++b)
    {
        for (int k = 0; k < 512; ++k)
        {
            left[static_cast<size_t> (k)] = static_cast<float> (b * 512 + k);
            right[static_cast<size_t> (k)] = 0.0f;
        }
        if (b % 2 == 1)
            recorder.addHistoryEntry (69, 5); // the window that ended with this block
        EXPECT_EQ (recorder.record (block, 2, 512), 512);
    }
    EXPECT_EQ (recorder.recordedSamples(), 20 * 512);

    Channels timbre = timbreStorage (2);
    ASSERT_TRUE (recorder.captureTimbre (pointersTo (timbre).data()));
    EXPECT_FALSE (recorder.lostNeededSamples());
    EXPECT_EQ (recorder.stableRunNote(), 69);
    EXPECT_EQ (timbre[0][0] * 4095.0f, 1024.0f);
    EXPECT_EQ (timbre[0][timbreSamples - 1], 1.0f);
}

TEST (CaptureRecorder, RunKnownBeforeItsSamplesArriveRecordsThemInPlace)
{
    std::mt19937 rng (11u);
    Channels signal = noise (rng, 2, 8192);
    signal[1][3000] = -1.0f; // the peak: normalising leaves the cut as recorded

    CaptureRecorder recorder;
    recorder.prepare (2, 100);
    recorder.beginCycle (8192, false);
    for (int k = 0; k < 6; ++k)
        recorder.addHistoryEntry (72, 5);
    for (int64_t pos = 0; pos < 8192; pos += 100)
    {
        const int n = static_cast<int> (std::min<int64_t> (100, 8192 - pos));
        const float* block[] = { signal[0].data() + pos, signal[1].data() + pos };
        recorder.record (block, 2, n);
    }

    Channels timbre = timbreStorage (2);
    ASSERT_TRUE (recorder.captureTimbre (pointersTo (timbre).data()));
    for (size_t c = 0; c < 2; ++c)
        EXPECT_TRUE (std::equal (timbre[c].begin(), timbre[c].end(), signal[c].begin() + 1024)) << "channel " << c;
}

// The sound made a piece at a time ahead of the capture, into the storage the
// capture goes to: a capture taken at any point of that work (before it,
// while the peak is gathered, while the values are scaled, after it), into
// that storage or any other, is the sound that normalising at the capture
// gives, bit for bit; a silent cut stays as it is and a NaN does not count as
// a peak.
TEST (CaptureRecorder, CapturingAheadGivesTheSameSoundAtEveryStage)
{
    struct Case { const char* name; float peak; bool silent, withNaN; };
    const Case cases[] = { { "noise under a peak of 0.5", 0.5f, false, false },
                           { "with a NaN in the cut", 0.5f, false, true },
                           { "silent", 0.0f, true, false } };
    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        std::mt19937 rng (21u);
        Channels signal = noise (rng, 2, 8192);
        for (auto& channel : signal)
            for (auto& value : channel)
                value = test.silent ? 0.0f : value * 0.3f;
        if (! test.silent)
            signal[1][2500] = -test.peak;
        if (test.withNaN)
            signal[0][1500] = std::numeric_limits<float>::quiet_NaN();

        Channels ahead = timbreStorage (2, 7.0f);
        auto recordCycle = [&] (CaptureRecorder& recorder, bool workAhead)
        {
            recorder.prepare (2, 64);
            recorder.beginCycle (8192, false);
            for (int k = 0; k < 6; ++k)
                recorder.addHistoryEntry (60, 5);
            for (int pos = 0; pos < 8192; pos += 64)
            {
                const float* block[] = { signal[0].data() + pos, signal[1].data() + pos };
                recorder.record (block, 2, 64);
                // Only up to the sample the cut ends with (1024 + 3072): the
                // rest is left to the loop below.
                if (workAhead && pos + 64 < 1024 + timbreSamples)
                    recorder.captureAhead (pointersTo (ahead).data(), 64);
            }
        };
        CaptureRecorder atCapture, aheadOfIt;
        recordCycle (atCapture, false);
        recordCycle (aheadOfIt, true);
        Channels expected = timbreStorage (2);
        ASSERT_TRUE (atCapture.captureTimbre (pointersTo (expected).data()));
        auto same = [&] (const Channels& timbre)
        {
            for (size_t c = 0; c < 2; ++c)
                if (std::memcmp (timbre[c].data(), expected[c].data(), sizeof (float) * timbreSamples) != 0)
                    return false;
            return true;
        };

        // 2 x 3072 values, gathered and then scaled 256 at a time: 48 calls,
        // and a few more that find nothing left to do.
        for (int calls = 0; calls <= 52; ++calls)
        {
            Channels elsewhere = timbreStorage (2, 7.0f);
            ASSERT_TRUE (aheadOfIt.captureTimbre (pointersTo (elsewhere).data()));
            EXPECT_TRUE (same (elsewhere)) << "into other storage after " << calls << " calls";

            Channels there = ahead; // a capture into the storage itself finishes the work there
            ASSERT_TRUE (aheadOfIt.captureTimbre (pointersTo (ahead).data()));
            EXPECT_TRUE (same (ahead)) << "into the storage after " << calls << " calls";
            ahead = there;

            aheadOfIt.captureAhead (pointersTo (ahead).data(), 1);
        }
        if (! test.silent)
        {
            EXPECT_EQ (expected[1][2500 - 1024], -1.0f);
        }
    }
}

TEST (CaptureRecorder, RecordingStopsAtTheCaptureLength)
{
    CaptureRecorder recorder;
    recorder.prepare (1, 1024);
    recorder.beginCycle (1500, false);
    std::vector<float> input (1024, 0.5f);
    const float* block[] = { input.data() };
    EXPECT_EQ (recorder.record (block, 1, 1024), 1024);
    EXPECT_EQ (recorder.record (block, 1, 1024), 476);
    EXPECT_EQ (recorder.record (block, 1, 1024), 0);
    EXPECT_EQ (recorder.recordedSamples(), 1500);
}

TEST (CaptureRecorder, ReportsWhenEntriesLagTooFarBehindTheRecording)
{
    std::vector<float> input (512, 0.25f);
    const float* block[] = { input.data() };

    // Steady entries that never arrive while the recording runs on: the start of
    // a possible run falls out of the ring.
    CaptureRecorder late;
    late.prepare (1, 512);
    late.beginCycle (1 << 20, false);
    for (int b = 0; b < 40; ++b)
        late.record (block, 1, 512);
    EXPECT_TRUE (late.lostNeededSamples());

    // The same recording with a broken stretch told along the way needs nothing old.
    CaptureRecorder onTime;
    onTime.prepare (1, 512);
    onTime.beginCycle (1 << 20, false);
    for (int b = 0; b < 40; ++b)
    {
        if (b % 2 == 1)
            onTime.addHistoryEntry (-1, 0);
        onTime.record (block, 1, 512);
    }
    EXPECT_FALSE (onTime.lostNeededSamples());
}

TEST (CurrentTimbre, AFailedCutKeepsTheLastTimbreAndEachGoodOneReplacesIt)
{
    // One cycle of 8192 samples per channel; with a run, six full-confidence
    // windows of `note` from the start.
    auto cycle = [] (CaptureRecorder& recorder, bool withRun, int note, auto sampleValue) {
        recorder.prepare (2, 1024);
        recorder.beginCycle (8192, false);
        if (withRun)
            for (int k = 0; k < 6; ++k)
                recorder.addHistoryEntry (note, 5);
        std::vector<float> block (1024);
        const float* channels[] = { block.data(), block.data() };
        for (int pos = 0; pos < 8192; pos += 1024)
        {
            for (int k = 0; k < 1024; ++k)
                block[static_cast<size_t> (k)] = sampleValue (pos + k);
            recorder.record (channels, 2, 1024);
        }
    };

    CurrentTimbre timbre (2);
    EXPECT_EQ (timbre.note(), -1);

    CaptureRecorder recorder;
    cycle (recorder, true, 64, [] (int) { return 0.5f; });
    ASSERT_TRUE (timbre.takeFrom (recorder));
    EXPECT_EQ (timbre.note(), 64);
    EXPECT_EQ (timbre.generation(), 1u);
    EXPECT_EQ (timbre.sound().getSample (1, timbreSamples - 1), 1.0f); // normalised
    const auto first = timbre.generation();

    cycle (recorder, false, 0, [] (int i) { return static_cast<float> (i) / 8192.0f; });
    EXPECT_FALSE (timbre.takeFrom (recorder));
    EXPECT_EQ (timbre.note(), 64);
    EXPECT_EQ (timbre.generation(), first);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < timbreSamples; k += 511)
            ASSERT_EQ (timbre.sound().getSample (c, k), 1.0f) << "channel " << c << ", sample " << k;

    cycle (recorder, true, 67, [] (int i) { return static_cast<float> (i) / 8192.0f; });
    ASSERT_TRUE (timbre.takeFrom (recorder));
    EXPECT_EQ (timbre.note(), 67);
    EXPECT_NE (timbre.generation(), first);
    // The cut starts at 1024 and peaks at its last sample, 4095.
    EXPECT_FLOAT_EQ (timbre.sound().getSample (0, 0), 1024.0f / 4095.0f);
    EXPECT_EQ (timbre.sound().getSample (1, timbreSamples - 1), 1.0f);
}
