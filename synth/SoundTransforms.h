#pragma once

#include "synth/CorrelationScreen.h"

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
void transposeChannel (const float* in, int sourceLength, float ratio,
                       float* out, int outLength);

// Samples start ... start + count - 1 of what transposeChannel writes (each
// output sample depends only on its own index): the same values, a part at a time.
void transposeRange (const float* in, int sourceLength, float ratio, int start, float* out, int count);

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

// The same search, in steps: begin() builds the guide (in caller storage of
// length / 4 floats that must stay untouched until the search ends), and each
// advance() tries shifts until about `budget` multiply-adds are spent,
// returning true once every shift has been tried. The result is findLoopPoint's.
//
// After reserve(), a search that fits the given scratch screens the shifts
// first (see CorrelationScreen) and sums only those that could win: the result
// is the same, bit for bit, at a small part of the cost for a long sound.
class LoopPointSearch
{
public:
    // Allocates room to screen searches of sounds up to longestLength samples
    // with the given scratch (which must outlive the search).
    void reserve (int longestLength, CorrelationScratch* scratch);
    size_t reservedBytes() const noexcept { return screen.reservedBytes(); }

    void begin (const float* const* channels, int numChannels, int length, const float* guide);
    bool advance (long long& budget);
    int loopPoint() const { return (base + bestShift) * 4; }

    // Widest search (in guide samples) for a sound of the given length.
    static int searchWidthFor (int length);
    // The earliest loop point the search can choose for a sound of that length.
    static int earliestLoopPointFor (int length);

private:
    bool advanceScreened (long long& budget);
    void consider (int candidate, float sum);

    const float* d = nullptr;
    int guideLength = 0, searchWidth = 0, base = 0, shift = 0, bestShift = 0;
    float best = 0.0f;
    CorrelationScratch* scratch = nullptr;
    CorrelationScreen screen;
    bool screened = false, screenReady = false;
    int nextCandidate = 0;
};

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
int buildLoopSeam (const float* const* playChannels, int playLength, int playPosition,
                   const float* const* soundChannels, int soundLength,
                   int numChannels, float* const* outChannels);
