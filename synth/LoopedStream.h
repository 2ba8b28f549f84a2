#pragma once

#include <cstddef>

// The sound a voice plays for a note, worked out sample by sample from the
// captured sound, without playing the loop seams one after another.
//
// The voice plays the resampled sound x (N samples) up to its loop point L,
// then builds its next play buffer at every seam: what was left of the last
// one (its samples from L on), crossfaded over those N - L samples into the
// head of x, followed by the rest of x. So the buffer played after seam s has
//     P_s[k] = (1 - k / (N - L)) * P_{s-1}[L + k] + k / (N - L) * x[k]   for k < N - L,
//     P_s[k] = x[k]                                                      beyond,
// with P_0 = x, and each is played from 0 to L. P_{s-1}[L + k] is itself a
// crossfade only while L + k lies in the fade, so sample k of segment s is a
// chain of at most s crossfades that ends once a position leaves the fade:
// from some segment on all segments are the same, and one of them repeats for
// ever. Only the first `overlapLength` samples of a segment after the first
// differ from the first segment's.
//
// Everything here computes with the same operations, in the same order and
// precision, as the seam-by-seam playback, so the samples are identical.

struct LoopShape
{
    int length = 0;        // N, of the resampled sound
    int loopLength = 0;    // L, 1 ... N
    int fadeLength = 0;    // N - L
    int overlapLength = 0; // min(N - L, L)
    int segments = 0;      // distinct segments; the last one repeats
};

// The shape of a sound of `length` samples looped at `loopLength` (0 < loopLength <= length).
LoopShape loopShapeFor (int length, int loopLength);

// The resampled sound, read from its source: `channels` source channels of
// sourceLength samples, resampled by `ratio` to `length` samples.
struct ResampledSound
{
    const float* const* source = nullptr;
    int channels = 0;
    int sourceLength = 0;
    float ratio = 1.0f;
    int length = 0;
};

// Samples [offset, offset + count) of segment `segment` (the last one for any
// later segment) of channel `channel`, into out. Offsets lie within one loop
// length.
void loopedSamples (const ResampledSound& sound, int channel, const LoopShape& shape, int segment, int offset, float* out,
                    int count);

// Guide samples [first, first + count) of the loop-point search (every fourth
// resampled sample, channels averaged), worked out from the source.
void loopGuide (const ResampledSound& sound, int first, float* out, int count);

// The stored form of a looped stream of `channels` channels: segment 0 in
// full ([channel][L]), then the overlap of each later segment
// ([segment - 1][channel][overlapLength]); the rest of a later segment is
// segment 0's. Its size in floats:
size_t storedStreamFloats (const LoopShape& shape, int channels) noexcept;

// Writes the stored form into `out` from float `from` on, for about `budget`
// of the loop search's multiply-adds (taken from it), in pieces of at least a
// few hundred floats; returns how far it got.
size_t writeStoredStream (const ResampledSound& sound, const LoopShape& shape, float* out, size_t from, long long& budget);
