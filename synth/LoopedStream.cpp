#include "synth/LoopedStream.h"
#include "synth/SoundTransforms.h"

#include <algorithm>

LoopShape loopShapeFor (int length, int loopLength)
{
    LoopShape shape;
    shape.length = length;
    shape.loopLength = loopLength;
    shape.fadeLength = length - loopLength;
    shape.overlapLength = std::min (shape.fadeLength, loopLength);
    // Sample 0 goes through the longest chain: one crossfade for every
    // multiple of L that still lies in the fade.
    shape.segments = 1;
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

// Sample k of segment s: a crossfade from what the previous segment had left
// at L + k into the sound's head, while k lies in the fade.
float segmentSample (const ResampledSound& sound, int channel, const LoopShape& shape, int s, int k)
{
    if (s == 0 || k >= shape.fadeLength)
        return resampled (sound, channel, k);
    const float w = (float) k / (float) shape.fadeLength;
    const float previous = segmentSample (sound, channel, shape, s - 1, shape.loopLength + k);
    return (1.0f - w) * previous + w * resampled (sound, channel, k);
}
}

void loopedSamples (const ResampledSound& sound, int channel, const LoopShape& shape, int segment, int offset,
                    float* out, int count)
{
    const int s = std::min (segment, shape.segments - 1);
    // The first segment, and every segment past its fade, is the sound itself.
    const int plainFrom = s == 0 ? offset : std::max (offset, std::min (shape.fadeLength, offset + count));
    for (int t = 0; t < plainFrom - offset; ++t)
        out[t] = segmentSample (sound, channel, shape, s, offset + t);
    if (plainFrom < offset + count)
        transposeRange (sound.source[channel], sound.sourceLength, sound.ratio, plainFrom, out + (plainFrom - offset),
                        offset + count - plainFrom);
}

void loopGuide (const ResampledSound& sound, int first, float* out, int count)
{
    for (int t = 0; t < count; ++t)
    {
        const int j = 4 * (first + t);
        float sum = 0.0f;
        for (int c = 0; c < sound.channels; ++c)
            sum += resampled (sound, c, j);
        out[t] = sum / (float) sound.channels;
    }
}
