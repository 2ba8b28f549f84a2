#include "sequencer/CycleClock.h"

#include "sequencer/StepTiming.h"

#include <algorithm>

bool CycleClock::hearWindow (bool pitched) noexcept
{
    if (pitched)
        running = true;
    return running;
}

void CycleClock::startListening (const Timing& now) noexcept
{
    // Nothing of this cycle has been recorded or played yet.
    if (! delayCycle || cyclePosition != 0)
        return;
    cycleTempo = now.tempo;
    cycleSteps = 2 * now.delay;
    stepLengthSamples = stepLength (cycleTempo, now.timeSignatureBottom, now.feel, now.sampleRate);
}

void CycleClock::runBlock (int n, const Timing& now, Listener& listener)
{
    const int64_t cycleEndBound = (int64_t) cycleSteps * stepLengthSamples + std::max (cycleDrift, 0);
    const int64_t advance = std::max<int64_t> (0, std::min<int64_t> (n, cycleEndBound - cyclePosition));

    for (int j = 0; j < cycleSteps; ++j)
    {
        const uint64_t bit = uint64_t { 1 } << (j % 64);
        if (cyclePosition >= (int64_t) j * stepLengthSamples && (firedSteps & bit) == 0)
        {
            listener.stepDue (j);
            firedSteps |= bit;
            updateDrift (now);
        }
    }

    // Once every step of the cycle has fired, none is left to work the drift
    // out again, and the tempo at its last step would hold the cycle's end
    // however the tempo moved after it: a brief dip to a very slow tempo kept
    // the answer silent for the whole of a cycle at that tempo. Until the
    // cycle ends, its end follows the tempo of the moment instead.
    const uint64_t everyStep = cycleSteps >= 64 ? ~uint64_t { 0 } : (uint64_t { 1 } << cycleSteps) - 1;
    if ((firedSteps & everyStep) == everyStep)
        updateDrift (now);

    cyclePosition += advance;
    if (cyclePosition >= cycleLengthSamples (cycleSteps, stepLengthSamples, cycleDrift))
        listener.cycleEnded();
}

bool CycleClock::finishCycle (int reps, bool heardPitch, const Timing& now) noexcept
{
    firedSteps = 0;
    delayCycle = false;
    ++repeatCount;
    return startCycle (reps, heardPitch, now);
}

bool CycleClock::startCycle (int reps, bool heardPitch, const Timing& now) noexcept
{
    if (repeatCount <= reps && heardPitch)
        repeatCount = 0;

    bool stopped = false;
    if (repeatCount >= reps)
    {
        delayCycle = true;
        running = false;
        repeatCount = 0;
        stopped = true;
    }

    cyclePosition = 0;
    layOut (now);
    return stopped;
}

int64_t CycleClock::captureLength() const noexcept
{
    return captureLengthSamples (cycleSteps, stepLengthSamples);
}

void CycleClock::layOut (const Timing& now) noexcept
{
    cycleTempo = now.tempo;
    cycleSteps = delayCycle ? 2 * now.delay : 2 * now.timeSignatureTop;
    stepLengthSamples = stepLength (cycleTempo, now.timeSignatureBottom, now.feel, now.sampleRate);
}

void CycleClock::updateDrift (const Timing& now) noexcept
{
    cycleDrift = ::cycleDrift (now.tempo, now.timeSignatureBottom, now.feel, now.sampleRate, cycleSteps, stepLengthSamples);
}
