// The cycle clock on its own: each row a state, what the block (or the end of
// a cycle) brings, the state after and the steps that fall due. The clock's
// behaviour inside the processor is tested in CycleClockTests.cpp.
#include "sequencer/CycleClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// 100 bpm, 4/4, Feel 1x, Delay 2 at 44.1 kHz: a step is 13230 samples, the
// delay cycle 4 steps, a play cycle 8.
CycleClock::Timing timing (float tempo = 100.0f, int delay = 2, int top = 4)
{
    CycleClock::Timing t;
    t.tempo = tempo;
    t.delay = delay;
    t.timeSignatureTop = top;
    return t;
}
constexpr int step = 13230;

struct Record : CycleClock::Listener
{
    void stepDue (int s) override { steps.push_back (s); }
    void cycleEnded() override { ++ends; }
    std::vector<int> steps;
    int ends = 0;
};

struct State
{
    bool running, delayCycle;
    int steps, stepSamples;
    int64_t position;
    int repeats;
};

void expectState (const CycleClock& clock, const State& expected)
{
    EXPECT_EQ (clock.isRunning(), expected.running);
    EXPECT_EQ (clock.isDelayCycle(), expected.delayCycle);
    EXPECT_EQ (clock.steps(), expected.steps);
    EXPECT_EQ (clock.stepSamples(), expected.stepSamples);
    EXPECT_EQ (clock.position(), expected.position);
    EXPECT_EQ (clock.repeats(), expected.repeats);
}

// A clock waiting at prepare, as the processor lays it out.
CycleClock waiting()
{
    CycleClock clock;
    clock.startCycle (1, false, timing());
    return clock;
}

// One started by a pitched window, a block of n samples into its delay cycle.
CycleClock delayCycleAfter (int n)
{
    auto clock = waiting();
    clock.hearWindow (true);
    clock.startListening (timing());
    Record ignore;
    clock.runBlock (n, timing(), ignore);
    return clock;
}

// One in its first play cycle, just begun.
CycleClock playCycle (int reps = 1)
{
    auto clock = delayCycleAfter (4 * step);
    clock.finishCycle (reps, true, timing());
    return clock;
}

struct Row
{
    const char* what;
    std::function<CycleClock()> before;
    std::function<bool (CycleClock&, Record&)> brings; // returns what the clock said (hearWindow, finishCycle)
    bool said;
    State after;
    std::vector<int> stepsDue;
    int cycleEnds;
};
}

TEST (CycleClockTransitions, EachStateAndWhatTheBlockBrings)
{
    const Row rows[] = {
        { "waiting, an unpitched window: it does not count", waiting,
          [] (CycleClock& c, Record&) { return c.hearWindow (false); }, false,
          { false, true, 4, step, 0, 0 }, {}, 0 },
        { "waiting, a pitched window: the clock runs, the window counts", waiting,
          [] (CycleClock& c, Record&) { return c.hearWindow (true); }, true,
          { true, true, 4, step, 0, 0 }, {}, 0 },
        { "running, an unpitched window still counts", [] { return delayCycleAfter (512); },
          [] (CycleClock& c, Record&) { return c.hearWindow (false); }, true,
          { true, true, 4, step, 512, 0 }, {}, 0 },
        { "started after the Delay went to 3 while waiting: a delay cycle of 6 steps", waiting,
          [] (CycleClock& c, Record&) { c.hearWindow (true); c.startListening (timing (100.0f, 3)); return true; }, true,
          { true, true, 6, step, 0, 0 }, {}, 0 },
        { "started after the Tempo went to 120 while waiting: steps of 11025", waiting,
          [] (CycleClock& c, Record&) { c.hearWindow (true); c.startListening (timing (120.0f)); return true; }, true,
          { true, true, 4, 11025, 0, 0 }, {}, 0 },
        { "the delay cycle's first block: step 0 falls due", [] { auto c = waiting(); c.hearWindow (true); return c; },
          [] (CycleClock& c, Record& r) { c.runBlock (512, timing(), r); return true; }, true,
          { true, true, 4, step, 512, 0 }, { 0 }, 0 },
        { "a block that starts past a step's time: that step falls due", [] { return delayCycleAfter (step + 10); },
          [] (CycleClock& c, Record& r) { c.runBlock (512, timing(), r); return true; }, true,
          { true, true, 4, step, step + 10 + 512, 0 }, { 1 }, 0 },
        { "a block that starts before a step's time: none falls due", [] { return delayCycleAfter (step - 10); },
          [] (CycleClock& c, Record& r) { c.runBlock (512, timing(), r); return true; }, true,
          { true, true, 4, step, step - 10 + 512, 0 }, {}, 0 },
        { "after one long block, the block that reaches the cycle's length: every step passed falls due, in order, "
          "and the end is told",
          [] { return delayCycleAfter (4 * step - 100); },
          [] (CycleClock& c, Record& r) { c.runBlock (512, timing(), r); return true; }, true,
          { true, true, 4, step, 4 * step, 0 }, { 1, 2, 3 }, 1 },
        { "the delay cycle ends, pitch heard: the first play cycle of 8 steps", [] { return delayCycleAfter (4 * step); },
          [] (CycleClock& c, Record&) { return c.finishCycle (1, true, timing()); }, false,
          { true, false, 8, step, 0, 0 }, {}, 0 },
        { "a play cycle in 5/4 ends: the next has 10 steps", [] { return playCycle(); },
          [] (CycleClock& c, Record&) { return c.finishCycle (1, true, timing (100.0f, 2, 5)); }, false,
          { true, false, 10, step, 0, 0 }, {}, 0 },
        { "Reps 1, a cycle without pitch ends: the clock stops, a delay cycle waits", [] { return playCycle(); },
          [] (CycleClock& c, Record&) { return c.finishCycle (1, false, timing()); }, true,
          { false, true, 4, step, 0, 0 }, {}, 0 },
        { "Reps 2, one cycle without pitch ends: one more plays", [] { return playCycle (2); },
          [] (CycleClock& c, Record&) { return c.finishCycle (2, false, timing()); }, false,
          { true, false, 8, step, 0, 1 }, {}, 0 },
        { "Reps 2, the second without pitch ends: the clock stops",
          [] { auto c = playCycle (2); c.finishCycle (2, false, timing()); return c; },
          [] (CycleClock& c, Record&) { return c.finishCycle (2, false, timing()); }, true,
          { false, true, 4, step, 0, 0 }, {}, 0 },
        { "Reps 2, a cycle with pitch after one without: the count starts again",
          [] { auto c = playCycle (2); c.finishCycle (2, false, timing()); return c; },
          [] (CycleClock& c, Record&) { return c.finishCycle (2, true, timing()); }, false,
          { true, false, 8, step, 0, 0 }, {}, 0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto clock = row.before();
        Record record;
        EXPECT_EQ (row.brings (clock, record), row.said);
        expectState (clock, row.after);
        EXPECT_EQ (record.steps, row.stepsDue);
        EXPECT_EQ (record.ends, row.cycleEnds);
    }
}

// The cycle's end follows the tempo of the moment through the drift: steps
// that fired at 100 bpm, the tempo at 200 for the rest of the cycle.
TEST (CycleClockTransitions, TheCyclesEndFollowsTheTempoOfTheMoment)
{
    auto clock = playCycle();
    Record record;
    clock.runBlock (512, timing(), record); // step 0 at 100 bpm
    ASSERT_EQ (record.steps, std::vector<int> { 0 });
    EXPECT_EQ (clock.drift(), 0);

    // From here on at 200 bpm: the remaining steps come at the cycle's step
    // length, the end moves to 8 exact steps at 200 (8 x 6615 samples).
    int64_t endedAt = -1;
    for (int64_t at = 512; at < 8 * step && endedAt < 0; at += 512)
    {
        clock.runBlock (512, timing (200.0f), record);
        if (record.ends > 0)
            endedAt = at + 512;
    }
    EXPECT_EQ (clock.drift(), 8 * 6615 - 8 * step);
    ASSERT_GT (endedAt, 0);
    EXPECT_GE (endedAt, 8 * 6615);
    EXPECT_LT (endedAt, 8 * 6615 + 512);
    EXPECT_EQ (record.steps, (std::vector<int> { 0, 1, 2, 3 })); // 4 x 13230 lies before 8 x 6615
}
