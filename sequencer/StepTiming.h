#pragma once

#include <cstdint>

// Step length and cycle drift of the step clock.
//
// A step is half of the time-signature's bottom note value, scaled by the feel:
// at Bottom 4 and Feel 1x it is half a beat (13230 samples at 100 bpm and
// 44100 Hz). The step length is rounded to whole samples once per cycle; the
// drift adds back, over the whole cycle, what that rounding lost.
//
// Range of the results. The slowest legal setting (Tempo 1, Bottom 1, Feel
// 0.5x) at 384000 Hz gives a step of 92,160,000 samples; a 64-step cycle is then
// 5,898,240,000 samples (capture length + 4096 more), which does not fit an int.
// Step lengths are therefore clamped to 1 ... maxStepSamples (2^27, above every
// legal setting) and drifts to +-maxCycleDrift (2^30, reached only when the
// tempo changes drastically in the middle of a very slow cycle), both safe as
// ints; products of steps and step length must go through cycleLengthSamples /
// captureLengthSamples, which work in 64 bits.

constexpr int maxStepSamples = 1 << 27;
constexpr int maxCycleDrift = 1 << 30;
constexpr int captureTailSamples = 4096; // extra samples recorded after a cycle's steps

// Feel factor 0.5, 1 or 2 for Feel index 0, 1, 2 (indices outside are clamped).
double feelFactor (int feelIndex);

// Integer divisor (2 x bottom) / 4 with the remainder discarded: Bottom 2 and 3
// give 1, 4 and 5 give 2, 8 gives 4. Bottom 1 gives 0, which cannot divide -
// timing uses effectiveStepDivisor instead.
int stepDivisor (int bottom);

// The divisor the timing really uses: stepDivisor, except that Bottom 1 (and
// anything below) gives 0.5, so a step is still half of the bottom note value:
// half a whole note, i.e. two beats.
double effectiveStepDivisor (int bottom);

// Unrounded step length in samples, as the drift sees it (all double precision).
double exactStepSamples (float tempo, int bottom, int feelIndex, double sampleRate);

// Step length in whole samples: nearest integer (halves away from zero) to
// (1/F) x ((60 / tempo) x sampleRate / D), with 1/F in single precision.
// Clamped to 1 ... maxStepSamples.
int stepLength (float tempo, int bottom, int feelIndex, double sampleRate);

// Samples to add to cycleSteps x stepSamples so that the cycle lasts as long as
// cycleSteps exact steps at the given (current) tempo, bottom and feel: nearest
// integer to cycleSteps x (exact step - stepSamples). Clamped to +-maxCycleDrift.
int cycleDrift (float tempo, int bottom, int feelIndex, double sampleRate, int cycleSteps, int stepSamples);

// steps x stepSamples + drift, in 64 bits: the position at which a cycle ends.
int64_t cycleLengthSamples (int steps, int stepSamples, int drift);

// steps x stepSamples + captureTailSamples, in 64 bits: the nominal length of a
// cycle's input recording.
int64_t captureLengthSamples (int steps, int stepSamples);
