#include "synth/SoundTransforms.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#endif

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
    int k = 0;
#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
    // Four samples at a time, with the very operations of resampledSample:
    // x = j * ratio, i its integer part, f = x - i, (1 - f) in[i] + f in[i + 1].
    const __m128 ratios = _mm_set1_ps (ratio);
    const __m128 ones = _mm_set1_ps (1.0f);
    for (; k + 4 <= interior; k += 4)
    {
        const int j = start + k;
        const __m128 x = _mm_mul_ps (_mm_cvtepi32_ps (_mm_setr_epi32 (j, j + 1, j + 2, j + 3)), ratios);
        const __m128i i = _mm_cvttps_epi32 (x);
        const __m128 f = _mm_sub_ps (x, _mm_cvtepi32_ps (i));
        alignas (16) int index[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (index), i);
        const __m128 a = _mm_setr_ps (in[index[0]], in[index[1]], in[index[2]], in[index[3]]);
        const __m128 b = _mm_setr_ps (in[index[0] + 1], in[index[1] + 1], in[index[2] + 1], in[index[3] + 1]);
        _mm_storeu_ps (out + k, _mm_add_ps (_mm_mul_ps (_mm_sub_ps (ones, f), a), _mm_mul_ps (f, b)));
    }
#endif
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
