/*
 * Checks how InputAnalysis mixes host channels to mono, gates blocks by their loudness, cuts the
 * stream into 1024-sample windows and records a frequency, MIDI note and tracker confidence for
 * each window. Every test builds a Listening, which points the analysis's window gate at a
 * CycleClock so the clock's answer decides whether a window is recorded. The tests then feed
 * synthetic sines whose periods are given in samples, so a period of 100 at 44.1 kHz reads as 441
 * Hz. The histories, the carried-over window fill and whether the clock started are checked
 * against values traced from the tracker's confidence rules.
 */
#include "analysis/InputAnalysis.h"
#include "sequencer/CycleClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

namespace
{
// The analysis with the cycle clock as its gate, as the processor wires them.
struct Listening : InputAnalysis::WindowGate
{
    // The analysis keeps a pointer back to this object, which is why the struct can be neither
    // copied nor moved.
    Listening() { analysis.windowGate = this; }
    Listening (const Listening&) = delete;
    // Each analysed window is handed to the clock along with whether it held a pitch, and the
    // clock's answer goes back to the analysis. Windows leave no history entry until a pitched
    // window has started the clock.
    bool windowHeard (bool pitched) override { return clock.hearWindow (pitched); }

    CycleClock clock;
    InputAnalysis analysis;
};

// 2π to double precision, shared by every generated signal.
constexpr double twoPi = 6.283185307179586;

// Sine with a period of `period` samples, continuous over the sample index.
std::vector<float> periodic (int count, double period, double amplitude = 0.5, int firstIndex = 0)
{
    std::vector<float> x (static_cast<size_t> (count));
    // firstIndex shifts the phase so a later call continues the same wave. A period of 100 samples
    // is 441 Hz at 44.1 kHz and 480 Hz at 48 kHz.
    for (int i = 0; i < count; ++i)
        x[static_cast<size_t> (i)] = static_cast<float> (amplitude * std::sin (twoPi * (firstIndex + i) / period));
    return x;
}

double rmsOf (const std::vector<float>& x)
{
    // Sums in double. An empty vector would give 0/0, which is NaN, so only non-empty blocks are
    // passed in.
    double sum = 0.0;
    for (float v : x)
        sum += static_cast<double> (v) * v;
    return std::sqrt (sum / static_cast<double> (x.size()));
}

void analyseMono (InputAnalysis& analysis, const float* samples, int count, double sampleRate = 44100.0)
{
    // A one-pointer channel array, so analyse sees a single channel and its mono mix is this
    // input.
    const float* channels[] = { samples };
    analysis.analyse (channels, 1, count, sampleRate);
}

// Feeds `signal` as consecutive mono blocks whose lengths cycle through `blockSizes`.
void analyseInBlocks (InputAnalysis& analysis, const std::vector<float>& signal, const std::vector<int>& blockSizes)
{
    const int total = static_cast<int> (signal.size());
    size_t next = 0;
    for (int start = 0; start < total;)
    {
        // The last block is cut to what remains: sizes { 1500 } over 4096 samples give 1500, 1500,
        // 1096. blockSizes must be non-empty and positive, or the modulo divides by zero or the
        // loop never advances.
        const int n = std::min (blockSizes[next], total - start);
        next = (next + 1) % blockSizes.size();
        analyseMono (analysis, signal.data() + start, n);
        start += n;
    }
}

// The three histories are expected to stay the same length, so one check covers all of them.
void expectHistoryLengths (const InputAnalysis& analysis, size_t length)
{
    EXPECT_EQ (length, analysis.frequencyHistory.size());
    EXPECT_EQ (length, analysis.noteHistory.size());
    EXPECT_EQ (length, analysis.confidenceHistory.size());
}

// ------------------------------------------------------------------- gate

struct GateCase
{
    // Target RMS that the 441 Hz test block is scaled to.
    double rms;
    // Whether that level passes the gate, which means the clock starts and one window is recorded.
    bool pitched;
};

// Lets gtest print a case as its RMS in parameter names and failure messages.
std::ostream& operator<< (std::ostream& os, const GateCase& c) { return os << "rms " << c.rms; }

class InputGate : public ::testing::TestWithParam<GateCase>
{
};

TEST_P (InputGate, QuietBlocksAreAnalysedAsSilence)
{
    const auto c = GetParam();
    auto block = periodic (1024, 100.0);
    // Scaling by this ratio gives the block exactly the target RMS. The two cases place the gate
    // somewhere between 0.009 and 0.011.
    const double scale = c.rms / rmsOf (block);
    for (auto& v : block)
        v = static_cast<float> (v * scale);

    Listening listening;
    auto& analysis = listening.analysis;
    analyseMono (analysis, block.data(), 1024);

    EXPECT_EQ (c.pitched, listening.clock.isRunning());
    expectHistoryLengths (analysis, c.pitched ? 1u : 0u);
    if (c.pitched)
    {
        // A 100-sample period at 44.1 kHz is exactly 441 Hz.
        EXPECT_FLOAT_EQ (441.0f, analysis.frequencyHistory[0]);
    }
}

INSTANTIATE_TEST_SUITE_P (AroundThreshold, InputGate,
                          ::testing::Values (GateCase { 0.009, false }, GateCase { 0.011, true }));

TEST (InputGate, DecidesOnTheWholeBlockNotPerWindow)
{
    // One 2048-sample block of a loud window and a window far below the gate on
    // its own, in either order: both windows are analysed as they are.
    for (size_t quietStart : { size_t { 0 }, size_t { 1024 } })
    {
        // Cutting one 1024-sample half to 1% gives it an RMS near 0.0035, below the gate on its
        // own. The whole block stays near 0.25 RMS and passes.
        auto block = periodic (2048, 100.0, 0.5);
        for (size_t i = quietStart; i < quietStart + 1024; ++i)
            block[i] *= 0.01f;

        Listening listening;
        auto& analysis = listening.analysis;
        analyseMono (analysis, block.data(), 2048);

        EXPECT_EQ (std::vector<float> ({ 441.0f, 441.0f }), analysis.frequencyHistory) << "quiet from " << quietStart;
        // Confidence rising 1, 2 shows the quiet window was tracked as pitched too, whichever half
        // it is.
        EXPECT_EQ (std::vector<int> ({ 1, 2 }), analysis.confidenceHistory) << "quiet from " << quietStart;
    }
}

// ------------------------------------------------------------- mono signal

TEST (InputMonoSignal, ChannelsAreAveraged)
{
    const auto left = periodic (1024, 100.0);
    std::vector<float> inverted (left.size());
    // The inverted copy cancels the left channel exactly once the two are averaged.
    std::transform (left.begin(), left.end(), inverted.begin(), [] (float v) { return -v; });
    // rms 0.015: above the gate alone, below it when averaged with silence.
    const auto quiet = periodic (1024, 100.0, 0.015 * std::sqrt (2.0));
    // Averaging the 0.015-RMS channel with one silent channel halves it to 0.0075, and with two
    // silent ones cuts it to 0.005. Both are under the gate.
    const std::vector<float> silent (left.size(), 0.0f);

    struct Case
    {
        const char* what;
        std::vector<const float*> channels;
        bool pitched;
    };
    const Case cases[] = {
        { "cancelling stereo", { left.data(), inverted.data() }, false },
        { "identical stereo", { left.data(), left.data() }, true },
        { "quiet identical stereo", { quiet.data(), quiet.data() }, true },
        { "quiet channel with a silent one", { quiet.data(), silent.data() }, false },
        { "quiet channel with two silent ones", { silent.data(), quiet.data(), silent.data() }, false },
        { "no channels", {}, false },
    };

    for (const auto& c : cases)
    {
        Listening listening;
        auto& analysis = listening.analysis;
        // The last case passes a channel count of zero and must still come out unpitched.
        analysis.analyse (c.channels.data(), static_cast<int> (c.channels.size()), 1024, 44100.0);
        EXPECT_EQ (c.pitched, listening.clock.isRunning()) << c.what;
        // A fresh tracker keeps confidence -1 on blocks without pitch, and one pitched window
        // raises it to 1.
        EXPECT_EQ (c.pitched ? 1 : -1, analysis.pitchTracker.confidence) << c.what;
    }
}

// ---------------------------------------------------------------- windows

struct WindowCase
{
    // Samples fed in a first call before the block under test.
    int alreadyFilled;
    int blockSize;
    // Windows the two calls together must complete.
    size_t windowsCompleted;
    // Samples left in the window afterwards: the total minus whole windows. For example, 1000 + 30
    // = 1030 gives one window with 6 left.
    int fillAfter;
};

std::ostream& operator<< (std::ostream& os, const WindowCase& c)
{
    return os << c.alreadyFilled << " in the window, block of " << c.blockSize;
}

class AnalysisWindows : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P (AnalysisWindows, EveryCompletedWindowIsAnalysedAndTheRestCarriedOver)
{
    const auto c = GetParam();
    // One continuous sine is split across the two calls, so the carried samples can be compared
    // with the signal's tail.
    const auto signal = periodic (c.alreadyFilled + c.blockSize, 100.0);

    Listening listening;
    auto& analysis = listening.analysis;
    listening.clock.hearWindow (true); // so every analysed window leaves an entry
    analyseMono (analysis, signal.data(), c.alreadyFilled);
    analyseMono (analysis, signal.data() + c.alreadyFilled, c.blockSize);

    expectHistoryLengths (analysis, c.windowsCompleted);
    EXPECT_EQ (c.fillAfter, analysis.analysisFill);

    // The leftover must be the last fillAfter samples of the signal, held from the start of
    // analysisWindow.
    const size_t leftoverStart = signal.size() - static_cast<size_t> (c.fillAfter);
    for (int i = 0; i < c.fillAfter; ++i)
        ASSERT_EQ (signal[leftoverStart + static_cast<size_t> (i)], analysis.analysisWindow[static_cast<size_t> (i)]) << i;
}

// 8191 samples make 7 windows with 1023 left. 512 carried plus 8192 make 8704 samples, so 8
// windows with 512 left.
INSTANTIATE_TEST_SUITE_P (BlockSizes, AnalysisWindows,
                          ::testing::Values (WindowCase { 0, 512, 0, 512 }, WindowCase { 512, 512, 1, 0 },
                                             WindowCase { 0, 1024, 1, 0 }, WindowCase { 0, 1500, 1, 476 },
                                             WindowCase { 1000, 30, 1, 6 }, WindowCase { 0, 8192, 8, 0 },
                                             WindowCase { 512, 8192, 8, 512 }, WindowCase { 0, 8191, 7, 1023 }));

TEST (AnalysisWindows, HistoriesDoNotDependOnTheHostBlockSize)
{
    // Every sample stays far above the gate, so no block size can change what is
    // analysed: a constant stretch, three pitches, then constant again.
    const int length = 24 * 1024 + 300;
    // The whole signal sits at a 0.5 offset and the tones ride on it at 0.3 amplitude, so the
    // constant stretches give windows without pitch.
    std::vector<float> signal (static_cast<size_t> (length), 0.5f);
    const struct
    {
        int from, to;
        double period;
    } notes[] = { { 3000, 9000, 100.0 }, { 9000, 14000, 150.0 }, { 14000, 16500, 210.0 } };
    for (const auto& n : notes)
        for (int i = n.from; i < n.to; ++i)
            signal[static_cast<size_t> (i)] = static_cast<float> (0.5 + 0.3 * std::sin (twoPi * i / n.period));

    Listening listeningReference;
    auto& reference = listeningReference.analysis;
    // The reference run feeds whole windows; 24 windows of 1024 leave 300 samples in the fill.
    analyseInBlocks (reference, signal, { 1024 });

    const auto& f = reference.frequencyHistory;
    // Guards that the reference holds both pitched and zero-frequency windows, so equal histories
    // below prove something.
    ASSERT_GT (f.size(), 10u);
    ASSERT_TRUE (std::any_of (f.begin(), f.end(), [] (float v) { return v == 0.0f; }));
    ASSERT_GT (std::count_if (f.begin(), f.end(), [] (float v) { return v > 0.0f; }), 8);

    // Sizes below, at and above the window, one above eight windows, and an uneven mixed cycle.
    const std::vector<std::vector<int>> schedules = { { 1 }, { 3 }, { 64 }, { 100 }, { 441 }, { 512 }, { 1000 },
                                                      { 1023 }, { 1025 }, { 1500 }, { 3000 }, { 8192 },
                                                      { 1, 700, 8192, 33, 2048 } };
    for (const auto& schedule : schedules)
    {
        Listening listening;
        auto& analysis = listening.analysis;
        analyseInBlocks (analysis, signal, schedule);
        // Only the first size of a schedule is printed, so the mixed cycle shows as 1.
        EXPECT_EQ (reference.frequencyHistory, analysis.frequencyHistory) << "first block size " << schedule[0];
        EXPECT_EQ (reference.noteHistory, analysis.noteHistory) << "first block size " << schedule[0];
        EXPECT_EQ (reference.confidenceHistory, analysis.confidenceHistory) << "first block size " << schedule[0];
        EXPECT_EQ (reference.analysisFill, analysis.analysisFill) << "first block size " << schedule[0];
    }
}

// -------------------------------------------------------------- histories

TEST (NoteForFrequency, NearestMidiNoteOrMinusOne)
{
    // 452 Hz is 0.47 semitones above A440 and rounds to 69, while 454 Hz is 0.54 above and rounds
    // to 70. 5 Hz lies 77.5 semitones below and gives -9, whereas zero, negative and NaN give -1.
    const struct
    {
        float frequency;
        int note;
    } cases[] = { { 440.0f, 69 },   { 466.2f, 70 },  { 27.5f, 21 },   { 261.63f, 60 }, { 4186.0f, 108 },
                  { 452.0f, 69 },   { 454.0f, 70 },  { 5.0f, -9 },    { 0.0f, -1 },    { -100.0f, -1 },
                  { std::numeric_limits<float>::quiet_NaN(), -1 } };

    for (const auto& c : cases)
        EXPECT_EQ (c.note, InputAnalysis::noteForFrequency (c.frequency)) << c.frequency;
}

TEST (InputHistories, NothingIsRecordedBeforeTheFirstPitch)
{
    const std::vector<float> silence (3 * 1024, 0.0f);
    Listening listening;
    auto& analysis = listening.analysis;
    // Three silent windows never start the clock, so none of them is recorded.
    analyseMono (analysis, silence.data(), 3 * 1024);

    EXPECT_FALSE (listening.clock.isRunning());
    expectHistoryLengths (analysis, 0);
}

TEST (InputHistories, PhraseThenSilenceHoldsThePitchThenRecordsNone)
{
    // Six windows of tone followed by seven of silence, fed in 512-sample halves.
    std::vector<float> signal = periodic (6 * 1024, 100.0);
    signal.resize (13 * 1024, 0.0f);

    Listening listening;
    auto& analysis = listening.analysis;
    analyseInBlocks (analysis, signal, { 512 });

    // Confidence climbs from 1 to its cap of 5. It then holds 441 Hz (note 69) through four silent
    // windows as it falls from 4 to 1. The fifth silent window gives 0 Hz and note -1.
    const std::vector<float> frequencies = { 441, 441, 441, 441, 441, 441, 441, 441, 441, 441, 0, 0, 0 };
    const std::vector<int> notes = { 69, 69, 69, 69, 69, 69, 69, 69, 69, 69, -1, -1, -1 };
    const std::vector<int> confidences = { 1, 2, 3, 4, 5, 5, 4, 3, 2, 1, 0, 0, 0 };
    EXPECT_EQ (frequencies, analysis.frequencyHistory);
    EXPECT_EQ (notes, analysis.noteHistory);
    EXPECT_EQ (confidences, analysis.confidenceHistory);
    EXPECT_TRUE (listening.clock.isRunning()) << "only the cycle clock stops it";
}

TEST (InputHistories, FrequencyIsRescaledToTheRealSampleRate)
{
    // 480 Hz at 48 kHz has a period of 100 samples, read as 441 Hz in the 44.1 kHz frame.
    const auto tone = periodic (1024, 100.0);
    Listening listening;
    auto& analysis = listening.analysis;
    analyseMono (analysis, tone.data(), 1024, 48000.0);

    // The tracker works in the 44.1 kHz frame, and only the history is rescaled by 48000 / 44100.
    // 480 Hz is 1.51 semitones above 440, which rounds to note 71.
    EXPECT_EQ (441.0, analysis.pitchTracker.previousPitch);
    ASSERT_EQ (1u, analysis.frequencyHistory.size());
    EXPECT_FLOAT_EQ (480.0f, analysis.frequencyHistory[0]);
    EXPECT_EQ (71, analysis.noteHistory[0]);
}

class InputHistoriesWithThreeEntries : public ::testing::Test
{
protected:
    // Periods of 100, 110 and 120 samples give about 441, 401 and 368 Hz, and the confidence rises
    // with each window.
    void SetUp() override
    {
        // Three windows of falling pitch, so every entry differs from the others.
        for (double period : { 100.0, 110.0, 120.0 })
        {
            const auto window = periodic (1024, period);
            analyseMono (analysis, window.data(), 1024);
        }
        ASSERT_EQ (3u, analysis.frequencyHistory.size());
    }

    Listening listening;
    // Declared after listening, so it binds to an object that is already constructed.
    InputAnalysis& analysis = listening.analysis;
};

TEST_F (InputHistoriesWithThreeEntries, DropOldestShiftsAllThreeLists)
{
    const auto frequencies = analysis.frequencyHistory;
    const auto notes = analysis.noteHistory;
    const auto confidences = analysis.confidenceHistory;
    ASSERT_NE (notes[0], notes[1]);
    ASSERT_NE (confidences[0], confidences[1]);

    analysis.dropOldestHistoryEntry();

    EXPECT_EQ (std::vector<float> (frequencies.begin() + 1, frequencies.end()), analysis.frequencyHistory);
    EXPECT_EQ (std::vector<int> (notes.begin() + 1, notes.end()), analysis.noteHistory);
    EXPECT_EQ (std::vector<int> (confidences.begin() + 1, confidences.end()), analysis.confidenceHistory);
}

TEST_F (InputHistoriesWithThreeEntries, DropOldestOnEmptyListsKeepsThemEmpty)
{
    // Dropping from lists that are already empty must leave them empty.
    analysis.resetHistory();
    analysis.dropOldestHistoryEntry();
    expectHistoryLengths (analysis, 0);
}

TEST_F (InputHistoriesWithThreeEntries, ResetEmptiesHistoriesAndWindowButKeepsSamples)
{
    const auto half = periodic (512, 100.0);
    // Half a window leaves 512 samples in the fill.
    analyseMono (analysis, half.data(), 512);
    const auto samplesBefore = analysis.analysisWindow;

    analysis.resetHistory();

    EXPECT_EQ (0, analysis.analysisFill);
    expectHistoryLengths (analysis, 0);
    // Reset only zeroes the fill count; the buffer keeps its samples, but they no longer count.
    EXPECT_EQ (samplesBefore, analysis.analysisWindow);
    EXPECT_TRUE (listening.clock.isRunning());

    // The next window starts with the next block.
    const auto window = periodic (1024, 100.0);
    // Exactly 1024 new samples make one window, so the 512 carried samples were dropped by the
    // reset.
    analyseMono (analysis, window.data(), 1024);
    expectHistoryLengths (analysis, 1);
    EXPECT_EQ (0, analysis.analysisFill);
}

TEST (InputHistories, AnyPitchedEntryFollowsResetAndDrop)
{
    std::vector<float> signal = periodic (1024, 100.0);
    // One tone window and then three silent ones. At confidence 1 the first gap already gives 0
    // Hz, so the history reads 441, 0, 0, 0.
    signal.resize (4 * 1024, 0.0f);

    Listening listening;
    auto& analysis = listening.analysis;
    EXPECT_FALSE (analysis.anyPitchedEntry());
    analyseInBlocks (analysis, signal, { 1024 });
    ASSERT_EQ (std::vector<float> ({ 441.0f, 0.0f, 0.0f, 0.0f }), analysis.frequencyHistory);
    EXPECT_TRUE (analysis.anyPitchedEntry());

    // Dropping the only pitched entry leaves zero-frequency entries, which do not count as
    // pitched.
    analysis.dropOldestHistoryEntry();
    EXPECT_FALSE (analysis.anyPitchedEntry()) << "only empty windows remain";

    analyseInBlocks (analysis, periodic (1024, 100.0), { 1024 });
    EXPECT_TRUE (analysis.anyPitchedEntry());
    analysis.resetHistory();
    EXPECT_FALSE (analysis.anyPitchedEntry());
}

TEST (InputHistories, WindowsPastTheCapAreStillHeard)
{
    std::vector<int> heardNotes, heardConfidences;

    std::vector<float> signal (2 * 1024, 0.0f);
    const auto tone = periodic (4 * 1024, 100.0);
    signal.insert (signal.end(), tone.begin(), tone.end());
    signal.resize (signal.size() + 5 * 1024, 0.0f); // held four times, then nothing

    Listening listening;
    auto& analysis = listening.analysis;
    // The history keeps at most two entries, while windowsHeard still reports every window.
    analysis.maxHistoryEntries = 2;
    analysis.reserveBlock (1500);
    // Each block's windows, gathered as the capture takes them.
    for (size_t start = 0; start < signal.size(); start += 1500)
    {
        // Eleven windows fed in 1500-sample blocks, so block and window edges rarely line up and
        // the last block is shorter.
        const int n = (int) std::min<size_t> (1500, signal.size() - start);
        analyseMono (analysis, signal.data() + start, n);
        // Gathered after each call, before the next call replaces the list.
        for (const auto& heard : analysis.windowsHeard())
        {
            heardNotes.push_back (heard.note);
            heardConfidences.push_back (heard.confidence);
        }
    }

    // The two silent lead windows are not heard. The four tone windows rise from 1 to 4, three
    // gaps hold 69 at 3, 2 and 1, and two more give -1 at 0. The history kept the first two heard
    // entries, so the cap stops appending rather than dropping the oldest.
    EXPECT_EQ (std::vector<int> ({ 69, 69 }), analysis.noteHistory);
    EXPECT_EQ (std::vector<int> ({ 1, 2 }), analysis.confidenceHistory);
    EXPECT_EQ (2u, analysis.frequencyHistory.size());
    EXPECT_EQ (std::vector<int> ({ 69, 69, 69, 69, 69, 69, 69, -1, -1 }), heardNotes);
    EXPECT_EQ (std::vector<int> ({ 1, 2, 3, 4, 3, 2, 1, 0, 0 }), heardConfidences);

    analysis.resetHistory();
    // The clock still runs after the reset, so these silent windows are recorded, but only two of
    // them fit.
    analyseInBlocks (analysis, std::vector<float> (3 * 1024, 0.0f), { 1024 });
    EXPECT_EQ (2u, analysis.noteHistory.size()) << "cap applies again after a reset";
    EXPECT_FALSE (analysis.anyPitchedEntry()) << "windows past the cap count too";
}

TEST (InputHistories, NonFiniteInputGivesNoPitchAndAnalysisContinues)
{
    auto broken = periodic (1024, 100.0);
    // One NaN and one infinity are enough to give the whole block no pitch and to leave the clock
    // stopped.
    broken[10] = std::numeric_limits<float>::quiet_NaN();
    broken[20] = std::numeric_limits<float>::infinity();
    const auto clean = periodic (1024, 100.0);

    Listening listening;
    auto& analysis = listening.analysis;
    analyseMono (analysis, broken.data(), 1024);
    EXPECT_FALSE (listening.clock.isRunning());

    // The next clean block is analysed normally and gives the only entry.
    analyseMono (analysis, clean.data(), 1024);
    ASSERT_EQ (1u, analysis.frequencyHistory.size());
    EXPECT_FLOAT_EQ (441.0f, analysis.frequencyHistory[0]);
}
} // namespace
