/*
 * Turns tempo, Bottom and Feel into a whole-sample step length (stepLength) and, for each cycle, a
 * drift that puts back what rounding lost against the unrounded step (exactStepSamples); the
 * 64-bit helpers then add steps times step length to that drift or to the capture tail.
 */
#include "sequencer/StepTiming.h"

#include <cmath>

namespace
{
// Nearest integer, halves away from zero, of a value first clamped into
// [lo, hi]; NaN (e.g. from a zero tempo) gives `fallback`.
long long roundClamped (double value, double lo, double hi, long long fallback)
{
    if (std::isnan (value))
        return fallback;
    if (value < lo)
        value = lo;
    if (value > hi)
        value = hi;
    return std::llround (value);
}
}

double feelFactor (int feelIndex)
{
    if (feelIndex <= 0)
        return 0.5;
    if (feelIndex == 1)
        return 1.0;
    return 2.0;
}

int stepDivisor (int bottom)
{
    return (2 * bottom) / 4;
}

double effectiveStepDivisor (int bottom)
{
    if (bottom <= 1)
        return 0.5;
    return static_cast<double> (stepDivisor (bottom));
}

double exactStepSamples (float tempo, int bottom, int feelIndex, double sampleRate)
{
    const double beatSamples = 60.0 / static_cast<double> (tempo) * sampleRate;
    return beatSamples / effectiveStepDivisor (bottom) * (1.0 / feelFactor (feelIndex));
}

int stepLength (float tempo, int bottom, int feelIndex, double sampleRate)
{
    // For the factors 0.5, 1 and 2 the single-precision reciprocal is exact: 2, 1 and 0.5.
    const float inverseFeel = 1.0f / static_cast<float> (feelFactor (feelIndex));
    const double step
        = static_cast<double> (inverseFeel) * ((60.0 / static_cast<double> (tempo)) * sampleRate / effectiveStepDivisor (bottom));
    // With a positive sample rate, a zero tempo gives an infinite step, which clamps to
    // maxStepSamples.
    return static_cast<int> (roundClamped (step, 1.0, static_cast<double> (maxStepSamples), 1));
}

int cycleDrift (float tempo, int bottom, int feelIndex, double sampleRate, int cycleSteps, int stepSamples)
{
    const double exact = exactStepSamples (tempo, bottom, feelIndex, sampleRate);
    // Example: 110 bpm, 44100 Hz, Bottom 4, Feel 1x gives an exact step of 12027.27, rounded to
    // 12027; 16 steps then drift by 4.36, rounded to 4.
    const double drift = static_cast<double> (cycleSteps) * (exact - static_cast<double> (stepSamples));
    const double bound = static_cast<double> (maxCycleDrift);
    return static_cast<int> (roundClamped (drift, -bound, bound, 0));
}

int64_t cycleLengthSamples (int steps, int stepSamples, int drift)
{
    // Widening each operand before the multiply keeps 64 x 2^27 = 2^33 from overflowing an int.
    return static_cast<int64_t> (steps) * static_cast<int64_t> (stepSamples) + static_cast<int64_t> (drift);
}

int64_t captureLengthSamples (int steps, int stepSamples)
{
    return static_cast<int64_t> (steps) * static_cast<int64_t> (stepSamples) + captureTailSamples;
}
