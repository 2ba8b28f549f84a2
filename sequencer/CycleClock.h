#pragma once

#include <cstdint>

// The cycle clock: when the answer's steps fire and its cycles end.
//
// It waits until the input is heard (the analysis reports each window, and the
// first pitched one starts the clock), runs a delay cycle of 2 x Delay steps in
// which nothing plays, then play cycles of 2 x TimeSignatureTop steps. A cycle
// is laid out when it starts (its tempo, step count and step length); its end
// follows the tempo of the moment through the drift, which is worked out again
// at every step and, once every step has fired, at every block. After Reps
// cycles in a row without a pitched input the clock stops and waits again.
//
// Plain state, worked by the audio thread only: the processor tells it what a
// block brings and does what it says is due (the steps, the cycle's end).
class CycleClock
{
public:
    // The controls that time the cycles, read at the moment of use.
    struct Timing
    {
        float tempo = 100.0f;
        int timeSignatureTop = 4, timeSignatureBottom = 4, feel = 1, delay = 2;
        double sampleRate = 44100.0;
    };

    // Told by the processor as the block goes by: a step of the current cycle
    // fires; the cycle has reached its end (the processor then makes the next
    // melody and captures the timbre, and calls finishCycle).
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void stepDue (int step) = 0;
        virtual void cycleEnded() = 0;
    };

    // An analysis window was heard (pitched or not): a pitched one starts the
    // clock. Whether the clock runs after it, i.e. whether the window counts.
    bool hearWindow (bool pitched) noexcept;

    // The clock has started in this block: the delay cycle laid out when it
    // last stopped (or at prepare) takes the Delay, Tempo and Feel of now.
    void startListening (const Timing& now) noexcept;

    // One block of n samples while the clock runs: the due steps fire in
    // order, the drift follows the timing of now, and the cycle's end is told.
    void runBlock (int n, const Timing& now, Listener& listener);

    // The next cycle after one has ended: a play cycle, or, after `reps`
    // cycles without a pitch heard (heardPitch says whether the one that ended
    // heard one), the clock stops and the next cycle is a delay cycle. Returns
    // true when the clock stopped.
    bool finishCycle (int reps, bool heardPitch, const Timing& now) noexcept;

    // Lays out a cycle from position 0 with the same rule for stopping (at
    // prepare, with no cycle ended). Returns true when the clock stopped.
    bool startCycle (int reps, bool heardPitch, const Timing& now) noexcept;

    bool isRunning() const noexcept { return running; }
    bool isDelayCycle() const noexcept { return delayCycle; }
    int steps() const noexcept { return cycleSteps; }
    int stepSamples() const noexcept { return stepLengthSamples; }
    int drift() const noexcept { return cycleDrift; }
    int64_t position() const noexcept { return cyclePosition; }
    int repeats() const noexcept { return repeatCount; }
    // The nominal length of the cycle's input recording.
    int64_t captureLength() const noexcept;

private:
    void layOut (const Timing& now) noexcept;
    void updateDrift (const Timing& now) noexcept;

    bool running = false;
    bool delayCycle = true;
    float cycleTempo = 100.0f;
    int cycleSteps = 4;
    int stepLengthSamples = 0;
    int cycleDrift = 0;
    int64_t cyclePosition = 0;
    int repeatCount = 0;
    uint64_t firedSteps = 0; // bit j % 64: step j has fired in this cycle
};
