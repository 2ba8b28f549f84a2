// The cycle clock's states and transitions, driven through the processor.
#include "tests/support/DirectProcessor.h"
#include "tools/host/Signals.h"
#include "processor/ParameterIds.h"
#include "sequencer/Generator.h"
#include "sequencer/StepTiming.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 44100.0;
constexpr int block = 512;

int64_t quantised (int64_t samples) { return (samples + block - 1) / block * block; }

// Start sample of the first block after which the clock stood again, or -1.
int64_t stopTime (DirectProcessor& direct, const juce::AudioBuffer<float>& input,
                  const std::function<void (int64_t)>& everyBlock = {})
{
    int64_t stoppedAfter = -1;
    bool wasRunning = false;
    direct.run (input, [&] (int start) {
        if (everyBlock)
            everyBlock (start);
        const bool running = direct.processor.getEngine().isClockRunning();
        if (wasRunning && ! running && stoppedAfter < 0)
            stoppedAfter = start + block;
        wasRunning = running;
    });
    return stoppedAfter;
}
}

TEST (CycleClock, DefaultTimingAtOneHundredBeatsPerMinute)
{
    DirectProcessor direct (rate, block);
    EXPECT_FALSE (direct.processor.getEngine().isClockRunning());
    EXPECT_TRUE (direct.processor.getEngine().isDelayPhase());
    EXPECT_EQ (direct.processor.getEngine().getCycleSteps(), 4);
    EXPECT_EQ (direct.processor.getEngine().getStepSamples(), 13230);
    EXPECT_EQ (direct.processor.getEngine().getCaptureLength(), 4 * 13230 + 4096);

    auto input = Signals::harmonicTone (220.0, 3.0, rate, 2);
    bool sawPlayCycle = false;
    direct.run (input, [&] (int) {
        if (! direct.processor.getEngine().isDelayPhase() && ! sawPlayCycle)
        {
            sawPlayCycle = true;
            EXPECT_EQ (direct.processor.getEngine().getCycleSteps(), 8);
            EXPECT_EQ (direct.processor.getEngine().getCaptureLength(), 8 * 13230 + 4096);
            EXPECT_EQ (direct.processor.getEngine().getMelodyGrid().rowLength(), 8);
        }
    });
    EXPECT_TRUE (sawPlayCycle);
    EXPECT_EQ (direct.processor.getEngine().getCycleDrift(), 0);
}

TEST (CycleClock, MelodyStopsAfterRepsCyclesWithoutPitch)
{
    // The tone lasts into the second play cycle, so play cycles 1 and 2 heard a pitch.
    const int64_t delayCycle = quantised (4 * 13230);
    const int64_t playCycle = quantised (8 * 13230);
    const int64_t clockStart = 512; // the block that completes the first window

    for (int reps : { 1, 2, 3 })
    {
        SCOPED_TRACE ("Reps " + std::to_string (reps));
        DirectProcessor direct (rate, block);
        direct.set ("Reps", (float) reps);
        auto input = Signals::harmonicTone (220.0, 4.0, rate, 2);
        Signals::appendSilence (input, 2.5 * (reps + 1) + 1.0, rate);

        const int64_t expected = clockStart + delayCycle + (2 + reps) * playCycle;
        EXPECT_EQ (stopTime (direct, input), expected);
        EXPECT_TRUE (direct.processor.getEngine().isDelayPhase());
        EXPECT_EQ (direct.processor.getEngine().getRepeatCount(), 0);
        EXPECT_FALSE (direct.processor.getNoteDisplayData().isStepFired());
        EXPECT_EQ (direct.processor.getEngine().getMelodyGrid().rowLength(), 64);
        EXPECT_EQ (direct.processor.getEngine().getMelodyGrid().cell (1, 0), MelodyGrid::Stop);
    }
}

TEST (CycleClock, PitchOnlyInTheWindowThatStartedTheClockLeadsNoPlayCycle)
{
    DirectProcessor direct (rate, block);
    auto input = Signals::harmonicTone (220.0, 1024.0 / rate, rate, 2);
    Signals::appendSilence (input, 3.0, rate);

    bool playCycleSeen = false;
    const int64_t stopped = stopTime (direct, input, [&] (int64_t) {
        playCycleSeen |= ! direct.processor.getEngine().isDelayPhase();
    });
    EXPECT_EQ (stopped, 512 + quantised (4 * 13230));
    EXPECT_FALSE (playCycleSeen);
}

TEST (CycleClock, LoweringRepsMidMelodyStopsAtTheNextStartOfCycle)
{
    const int64_t playCycle = quantised (8 * 13230);
    const int64_t firstSilentEnd = 512 + quantised (4 * 13230) + 3 * playCycle;

    DirectProcessor direct (rate, block);
    direct.set ("Reps", 5.0f);
    auto input = Signals::harmonicTone (220.0, 4.0, rate, 2);
    Signals::appendSilence (input, 14.0, rate);

    int lowered = 0;
    const int64_t stopped = stopTime (direct, input, [&] (int64_t start) {
        // After the first cycle without pitch has ended (repeat count 1), lower Reps to 1.
        if (start + block == firstSilentEnd + quantised (playCycle / 2) && ++lowered)
        {
            EXPECT_EQ (direct.processor.getEngine().getRepeatCount(), 1);
            direct.set ("Reps", 1.0f);
        }
    });
    EXPECT_EQ (lowered, 1);
    EXPECT_EQ (stopped, firstSilentEnd + playCycle);
}

TEST (CycleClock, ACycleWithPitchKeepsTheMelodyGoingAndAPauseRestartsWithADelayCycle)
{
    DirectProcessor direct (rate, block);
    auto input = Signals::harmonicTone (220.0, 4.0, rate, 2);
    Signals::appendSilence (input, 10.0, rate);
    const auto secondPhrase = Signals::harmonicTone (330.0, 2.0, rate, 2);
    const int restartAt = input.getNumSamples();
    input.setSize (2, restartAt + secondPhrase.getNumSamples(), true);
    for (int ch = 0; ch < 2; ++ch)
        input.copyFrom (ch, restartAt, secondPhrase, ch, 0, secondPhrase.getNumSamples());

    int starts = 0;
    bool wasRunning = false;
    int64_t restartBlock = -1;
    direct.run (input, [&] (int start) {
        const bool running = direct.processor.getEngine().isClockRunning();
        if (running && ! wasRunning)
        {
            ++starts;
            if (starts == 2)
            {
                restartBlock = start;
                EXPECT_TRUE (direct.processor.getEngine().isDelayPhase());
                EXPECT_EQ (direct.processor.getEngine().getCycleSteps(), 4);
            }
        }
        wasRunning = running;
    });
    EXPECT_EQ (starts, 2);
    // The block that completes the first window of the new phrase starts the clock again.
    EXPECT_EQ (restartBlock, (restartAt + 1023) / block * block);
}

TEST (StepTiming, DriftOfAnUnevenStepIsAddedToTheCycle)
{
    DirectProcessor direct (rate, block);
    direct.set ("Tempo", 110.0f);
    direct.playHead.bpm = 110.0;
    direct.processor.prepareToPlay (rate, block);
    EXPECT_EQ (direct.processor.getEngine().getStepSamples(), 12027);

    auto input = Signals::harmonicTone (220.0, 2.0, rate, 2);
    direct.run (input);
    EXPECT_EQ (direct.processor.getEngine().getCycleDrift(), 2);
}

// A brief dip of the Tempo (as an automation lane draws one) late in a cycle:
// once its last step has fired, the cycle's end follows the tempo of the
// moment, so the answer goes on as soon as the tempo is back (the drift worked
// out at the last step, in the dip, had held it silent for a whole cycle at
// 2 bpm, two minutes). And a plain tempo change late in a cycle is followed at
// its next step.
TEST (CycleClock, TheCycleEndFollowsATempoChangeWithinOneStep)
{
    struct Change { double at; float bpm; };
    struct Case { const char* name; std::vector<Change> changes; double seconds; double within; };
    // At 120 bpm the play cycles start at 1.01, 3.02, 5.03 s ... and their
    // last steps fire 1.75 s later; at 60 bpm at 2.01, 6.01 s ...
    const Case cases[] = {
        { "120 to 2 to 120 bpm over the last steps", { { 0.0, 120.0f }, { 6.4, 2.0f }, { 7.5, 120.0f } }, 40.0, 0.0 },
        { "120 to 2 to 120 bpm after the last step", { { 0.0, 120.0f }, { 6.9, 2.0f }, { 8.0, 120.0f } }, 40.0, 0.0 },
        { "60 to 120 bpm late in the cycle", { { 0.0, 60.0f }, { 9.3, 120.0f } }, 14.0, 0.5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DirectProcessor direct (rate, block);
        direct.playHead.bpm = c.changes.front().bpm;
        direct.set ("Tempo", c.changes.front().bpm);
        direct.processor.prepareToPlay (rate, block);
        const auto input = Signals::harmonicTone (220.0, c.seconds, rate, 2);

        size_t next = 1;
        int64_t lastChange = 0;
        int64_t previousPosition = -1;
        std::vector<std::pair<int64_t, int>> cycleStarts; // (block start, step length)
        direct.run (input, [&] (int start) {
            const int64_t position = direct.processor.getEngine().getCyclePosition();
            if (position < previousPosition)
                cycleStarts.push_back ({ start, direct.processor.getEngine().getStepSamples() });
            previousPosition = position;
            if (next < c.changes.size() && start + block >= (int64_t) (c.changes[next].at * rate))
            {
                direct.set ("Tempo", c.changes[next].bpm);
                lastChange = start + block;
                ++next;
            }
        });

        // The first cycle at the last tempo's step length after the last change.
        const int step = stepLength (c.changes.back().bpm, 4, 1, rate);
        int64_t followedAt = -1;
        for (const auto& [at, length] : cycleStarts)
            if (at >= lastChange && length == step)
            {
                followedAt = at;
                break;
            }
        ASSERT_GE (followedAt, 0) << "no cycle at the last tempo within " << c.seconds << " s";
        EXPECT_LE (followedAt - lastChange, (int64_t) (c.within * rate) + block)
            << "the answer followed the tempo " << (double) (followedAt - lastChange) / rate << " s after the change";
    }
}

namespace
{
// The generator's settings as the processor's controls stand now.
struct ControlsNow : ParameterSource
{
    explicit ControlsNow (juce::AudioProcessorValueTreeState& p) : parameters (p) { }
    float get (GeneratorParam id) const override
    {
        const char* ids[] = { ParameterIds::timeSignatureTop, ParameterIds::root,     ParameterIds::octave,
                              ParameterIds::range,            ParameterIds::scale,    ParameterIds::voices,
                              ParameterIds::rudiment,         ParameterIds::chaos,    ParameterIds::offset };
        return parameters.getRawParameterValue (ids[(size_t) id])->load();
    }
    juce::AudioProcessorValueTreeState& parameters;
};

struct SeededRandom : RandomSource
{
    explicit SeededRandom (juce::int64 seed) : random (seed) { }
    int nextInt (int bound) override { return random.nextInt (bound); }
    float nextFloat() override { return random.nextFloat(); }
    juce::Random random;
};
}

// Every cycle's melody is the one the generator makes, with the sequencer's
// random numbers, from the controls of the block the cycle ends in: also
// when they, or the seed, change in the cycle's last step, after the next
// melody may have been made ahead.
TEST (CycleClock, EachCycleTakesTheMelodyOfTheControlsItEndsWith)
{
    DirectProcessor direct (rate, 64);
    direct.set ("TimeSignatureTop", 2.0f); // short cycles: four steps...
    direct.set ("Feel", 2.0f);             // ...of a sixteenth note at the host's 100 bpm
    direct.set ("Rudiment", 19.0f);        // random rudiments use the random numbers too
    auto input = Signals::harmonicTone (220.0, 12.0, rate, 2);
    SeededRandom reference (testSeed());
    auto& engine = direct.processor.getEngine();

    int64_t lastPosition = -1;
    int cycles = 0, changes = 0;
    direct.run (input, [&] (int) {
        const int64_t position = engine.getCyclePosition();
        if (position < lastPosition)
        {
            ++cycles;
            const auto expected = generateMelody (ControlsNow (direct.processor.getParameters()), reference);
            for (int row = 1; row <= MelodyGrid::rowCount; ++row)
                for (int step = 0; step < MelodyGrid::maxSteps; ++step)
                    ASSERT_EQ (engine.getMelodyGrid().cell (row, step), expected.cell (row, step))
                        << "cycle " << cycles << ", row " << row << ", step " << step;
        }
        lastPosition = position;

        // Two blocks before some cycles' ends, a change for the next block.
        const int64_t left = (int64_t) engine.getCycleSteps() * engine.getStepSamples() - position;
        if (engine.isClockRunning() && left > 64 && left <= 128 && cycles % 2 == 1)
        {
            switch (changes++ % 3)
            {
                case 0: direct.set ("Root", (float) (changes % 12)); break;
                case 1: direct.set ("Chaos", changes % 2 == 0 ? 0.2f : 0.9f); break;
                case 2:
                    engine.setSequencerSeed (1000 + changes);
                    reference.random.setSeed (1000 + changes);
                    break;
            }
        }
    });
    EXPECT_GT (cycles, 6);
    EXPECT_GT (changes, 3);
}
