#pragma once

#include "synth/LoopPointSearch.h"

// Sample-level transforms behind the synth voice: resampling a captured sound
// to another pitch, choosing where its loop restarts, and splicing the loop
// seam. Plain C++ over raw channel pointers so they can be tested and measured
// without the audio framework. The arithmetic is single precision and follows
// a fixed order on purpose: the voice's output is expected to be reproducible
// sample for sample.

// Playback-speed ratio for a shift of the given number of semitones:
// 2^(semitones / 12), computed in float.
float transpositionRatio (int semitones);

// Number of samples a sound of sourceLength samples has after a shift of the
// given number of semitones: int(sourceLength / ratio + 0.5f). Returns 0 when
// the source is empty, when rootNote is negative (the sound has no known
// pitch), when the result rounds to nothing, or when it would not fit an int.
int transposedLength (int sourceLength, int rootNote, int semitones);

// Linear-interpolation resampling of one channel. Output sample j reads the
// source at x = j * ratio; past the last source sample it repeats that sample,
// and past the end of the source it is 0. `out` receives outLength samples.
void transposeChannel (const float* in, int sourceLength, float ratio, float* out, int outLength);

// Samples start ... start + count - 1 of what transposeChannel writes (each
// output sample depends only on its own index): the same values, a part at a time.
void transposeRange (const float* in, int sourceLength, float ratio, int start, float* out, int count);

// Sample j of what transposeChannel writes, on its own.
inline float resampledSample (const float* in, int sourceLength, float ratio, int j) noexcept
{
    const float x = (float) j * ratio;
    const int i = (int) x;
    const float f = x - (float) i;
    if (i < sourceLength - 1)
        return (1.0f - f) * in[i] + f * in[i + 1];
    if (i < sourceLength)
        return in[i];
    return 0.0f;
}

// Sample position at which a looping sound should jump back to its start.
// The search runs on a guide of every fourth sample (channels averaged) and
// picks the delay, between about 40 % and 100 % of the sound, at which the
// sound best matches its own head (highest mean product over the overlap; the
// first of equal maxima wins). The result is a multiple of 4; it is 0 for a
// sound shorter than 4 samples.
int findLoopPoint (const float* const* channels, int numChannels, int length);

// The same, with caller-provided storage for the guide (length / 4 floats), so
// that nothing is allocated.
int findLoopPoint (const float* const* channels, int numChannels, int length, float* guide);

// Length of the buffer buildLoopSeam produces: the unplayed tail of the play
// buffer, or the whole sound if that is longer.
int loopSeamLength (int playLength, int playPosition, int soundLength);

// Builds the buffer a voice plays after reaching its loop point.
// The result starts with what was left to play (playChannels from
// playPosition on), crossfaded linearly over its first min(tail, soundLength)
// samples into the head of the sound, and goes on with the rest of the sound.
// Writes loopSeamLength(...) samples per channel into outChannels and returns
// that length. All three channel arrays have numChannels channels.
// outChannels may be the very same storage as playChannels (the seam is then
// built in place; the storage must hold the returned length); it must not
// overlap soundChannels.
int buildLoopSeam (const float* const* playChannels, int playLength, int playPosition, const float* const* soundChannels,
                   int soundLength, int numChannels, float* const* outChannels);
