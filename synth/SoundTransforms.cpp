#include "synth/SoundTransforms.h"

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

void transposeChannel (const float* in, int sourceLength, float ratio,
                       float* out, int outLength)
{
    transposeRange (in, sourceLength, ratio, 0, out, outLength);
}

void transposeRange (const float* in, int sourceLength, float ratio, int start, float* out, int count)
{
    for (int k = 0; k < count; ++k)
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

int buildLoopSeam (const float* const* playChannels, int playLength, int playPosition,
                   const float* const* soundChannels, int soundLength,
                   int numChannels, float* const* outChannels)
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
