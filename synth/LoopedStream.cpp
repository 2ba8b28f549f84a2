/*
 * Works out a looped stream's samples straight from the resampled source. loopShapeFor counts the
 * distinct segments. loopedSamples gives any range of a segment: the part inside the fade is
 * crossfaded with the previous segment's samples from L on, through mutual recursion with
 * crossfaded. writeStoredStream fills the stored form a budget at a time from the same functions,
 * and loopGuide builds the loop-point search's guide from this source.
 */
#include "synth/LoopedStream.h"
#include "synth/SoundTransforms.h"

#include <algorithm>

LoopShape loopShapeFor (int length, int loopLength)
{
    LoopShape shape;
    shape.length = length;
    shape.loopLength = loopLength;
    shape.fadeLength = length - loopLength;
    // Example: N = 1000 and L = 400 give fade 600 and overlap 400. Positions 0 and 400 lie in the
    // fade, so segments = 3.
    shape.overlapLength = std::min (shape.fadeLength, loopLength);
    // Sample 0 goes through the longest chain: one crossfade for every
    // multiple of L that still lies in the fade.
    shape.segments = 1;
    // With loopLength 0 the count stays 1 instead of looping forever. A long long position cannot
    // overflow as it steps past the fade.
    if (loopLength > 0)
        for (long long position = 0; position < shape.fadeLength; position += loopLength)
            ++shape.segments;
    return shape;
}

namespace
{
float resampled (const ResampledSound& sound, int channel, int j)
{
    return resampledSample (sound.source[channel], sound.sourceLength, sound.ratio, j);
}

// Samples [offset, offset + count) of segment s >= 1, all within the fade:
// each a crossfade from what the previous segment had left at L + k into the
// sound's head, a few hundred at a time.
void crossfaded (const ResampledSound& sound, int channel, const LoopShape& shape, int s, int offset, float* out, int count)
{
    // Chunks keep the two stack buffers small; each level of recursion holds its own pair.
    constexpr int chunk = 256;
    float head[chunk], previous[chunk];
    const float fade = (float) shape.fadeLength;
    for (int done = 0; done < count; done += chunk)
    {
        const int n = std::min (chunk, count - done);
        const int k0 = offset + done;
        transposeRange (sound.source[channel], sound.sourceLength, sound.ratio, k0, head, n);
        // The recursion into segment s - 1 at L + k0 ends once a position leaves the fade or
        // segment 0 is reached.
        loopedSamples (sound, channel, shape, s - 1, shape.loopLength + k0, previous, n);
        for (int t = 0; t < n; ++t)
        {
            // The weight rises from 0 at k = 0 toward 1 at the fade's end. Example: with fade 600,
            // k = 150 gives w = 0.25.
            const float w = (float) (k0 + t) / fade;
            out[done + t] = (1.0f - w) * previous[t] + w * head[t];
        }
    }
}
}

void loopedSamples (const ResampledSound& sound, int channel, const LoopShape& shape, int segment, int offset, float* out,
                    int count)
{
    // Any later segment maps to the last one, which repeats.
    const int s = std::min (segment, shape.segments - 1);
    // The first segment, and every segment past its fade, is the sound itself.
    const int plainFrom = s == 0 ? offset : std::max (offset, std::min (shape.fadeLength, offset + count));
    if (plainFrom > offset)
        crossfaded (sound, channel, shape, s, offset, out, plainFrom - offset);
    if (plainFrom < offset + count)
        transposeRange (sound.source[channel], sound.sourceLength, sound.ratio, plainFrom, out + (plainFrom - offset),
                        offset + count - plainFrom);
}

void loopGuide (const ResampledSound& sound, int first, float* out, int count)
{
    for (int t = 0; t < count; ++t)
    {
        // Every fourth resampled sample, summed in channel order and divided by the channel count,
        // as LoopPointSearch::begin averages.
        const int j = 4 * (first + t);
        float sum = 0.0f;
        for (int c = 0; c < sound.channels; ++c)
            sum += resampled (sound, c, j);
        out[t] = sum / (float) sound.channels;
    }
}

namespace
{
// What writing a float costs: resampled, or crossfaded as well.
constexpr long long plainCost = 7;
constexpr long long crossfadedCost = 16;
}

size_t storedStreamFloats (const LoopShape& shape, int channels) noexcept
{
    // Example: 2 channels, L = 400, 3 segments, overlap 400 give 2 * (400 + 2 * 400) = 2400
    // floats.
    return (size_t) channels * ((size_t) shape.loopLength + (size_t) (shape.segments - 1) * (size_t) shape.overlapLength);
}

size_t writeStoredStream (const ResampledSound& sound, const LoopShape& shape, float* out, size_t from, long long& budget)
{
    const size_t total = storedStreamFloats (shape, sound.channels);
    const size_t firstFloats = (size_t) sound.channels * (size_t) shape.loopLength;
    size_t p = from;
    // Each piece is at least 256 floats but stays within one channel row, so the budget may end
    // negative. A call starting with no budget returns `from` unchanged.
    while (p < total && budget > 0)
    {
        int count = 0;
        if (p < firstFloats)
        {
            // Segment 0 is laid out [channel][L]; p / L is the channel and p % L the offset.
            const int c = (int) (p / (size_t) shape.loopLength);
            const int offset = (int) (p % (size_t) shape.loopLength);
            count = (int) std::min<long long> (shape.loopLength - offset, std::max<long long> (256, budget / plainCost));
            transposeRange (sound.source[c], sound.sourceLength, sound.ratio, offset, out + p, count);
            budget -= count * plainCost;
        }
        else
        {
            const size_t q = p - firstFloats;
            const size_t segmentFloats = (size_t) sound.channels * (size_t) shape.overlapLength;
            // Reached only when segments > 1, so the fade and overlapLength are above 0. Example:
            // 2 channels, L = overlap = 400, p = 1300 give q = 500, segment 1, channel 1, offset
            // 100.
            const int segment = 1 + (int) (q / segmentFloats);
            const int c = (int) ((q % segmentFloats) / (size_t) shape.overlapLength);
            const int offset = (int) (q % (size_t) shape.overlapLength);
            count = (int) std::min<long long> (shape.overlapLength - offset, std::max<long long> (256, budget / crossfadedCost));
            loopedSamples (sound, c, shape, segment, offset, out + p, count);
            budget -= count * crossfadedCost;
        }
        p += (size_t) count;
    }
    return p;
}
