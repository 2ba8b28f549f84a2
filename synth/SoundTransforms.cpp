#include "synth/SoundTransforms.h"
#include "synth/ResampleKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

float transpositionRatio (int semitones)
{
    return std::pow (2.0f, (float) semitones / 12.0f);
}

int transposedLength (int sourceLength, int rootNote, int semitones)
{
    if (sourceLength <= 0 || rootNote < 0)
        return 0;

    const float ratio = transpositionRatio (semitones);
    const float length = (float) sourceLength / ratio + 0.5f;

    // A shift far below the root would ask for more samples than an int can
    // count; there is no sensible sound to build then.
    if (! (length < 2147483648.0f))
        return 0;

    const int whole = (int) length;
    return whole > 0 ? whole : 0;
}

void transposeChannel (const float* in, int sourceLength, float ratio, float* out, int outLength)
{
    transposeRange (in, sourceLength, ratio, 0, out, outLength);
}

namespace
{
// How many samples from `start` on read between two source samples (the
// rest repeat the last source sample or are silence). x = j * ratio never
// falls as j grows, so they come first.
int interiorCount (int sourceLength, float ratio, int start, int count)
{
    auto interior = [&] (int j) { return (int) ((float) j * ratio) < sourceLength - 1; };
    if (count <= 0 || ! interior (start))
        return 0;
    // The common case: a run well inside the source.
    if (interior (start + count - 1))
        return count;
    int inside = 1, outside = count; // interior (start + inside - 1) holds; start + outside is past the range
    while (outside - inside > 0)
    {
        const int middle = inside + (outside - inside) / 2;
        if (interior (start + middle))
            inside = middle + 1;
        else
            outside = middle;
    }
    return inside;
}
}

void transposeRange (const float* in, int sourceLength, float ratio, int start, float* out, int count)
{
    const int interior = interiorCount (sourceLength, ratio, start, count);
    int k = ResampleKernels::eightWide (in, sourceLength, ratio, start, out, interior);
    k += ResampleKernels::fourWide (in, sourceLength, ratio, start + k, out + k, interior - k);
    for (; k < count; ++k)
        out[k] = resampledSample (in, sourceLength, ratio, start + k);
}

int findLoopPoint (const float* const* channels, int numChannels, int length)
{
    std::vector<float> guide ((size_t) (std::max (length, 0) / 4) + 1, 0.0f);
    return findLoopPoint (channels, numChannels, length, guide.data());
}

int findLoopPoint (const float* const* channels, int numChannels, int length, float* guide)
{
    LoopPointSearch search;
    search.begin (channels, numChannels, length, guide);
    long long unlimited = std::numeric_limits<long long>::max();
    search.advance (unlimited);
    return search.loopPoint();
}

int loopSeamLength (int playLength, int playPosition, int soundLength)
{
    const int tail = std::max (playLength - playPosition, 0);
    return std::max (tail, soundLength);
}

int buildLoopSeam (const float* const* playChannels, int playLength, int playPosition, const float* const* soundChannels,
                   int soundLength, int numChannels, float* const* outChannels)
{
    const int tail = std::max (playLength - playPosition, 0);
    const int fade = std::min (soundLength, tail);
    const int rest = soundLength - fade;

    for (int c = 0; c < numChannels; ++c)
    {
        float* out = outChannels[c];
        const float* sound = soundChannels[c];

        // memmove: when building in place the tail moves down over itself.
        if (tail > 0)
            std::memmove (out, playChannels[c] + playPosition, (size_t) tail * sizeof (float));

        for (int k = 0; k < fade; ++k)
        {
            const float w = (float) k / (float) fade;
            out[k] = (1.0f - w) * out[k] + w * sound[k];
        }

        if (rest > 0)
            std::memcpy (out + fade, sound + fade, (size_t) rest * sizeof (float));
    }

    return tail + rest;
}
