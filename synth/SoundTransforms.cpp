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
    {
        const int j = start + k;
        const float x = (float) j * ratio;
        const int i = (int) x;
        const float f = x - (float) i;

        if (i < sourceLength - 1)
            out[k] = (1.0f - f) * in[i] + f * in[i + 1];
        else if (i < sourceLength)
            out[k] = in[i];
        else
            out[k] = 0.0f;
    }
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

int LoopPointSearch::searchWidthFor (int length)
{
    return (int) ((std::max (length, 0) / 4) * 0.6);
}

int LoopPointSearch::earliestLoopPointFor (int length)
{
    // loopPoint() is (base + shift) * 4 for a shift of at least 0.
    return (std::max (length, 0) / 4 - searchWidthFor (length)) * 4;
}

void LoopPointSearch::reserve (int longestLength, CorrelationScratch* scratchToUse)
{
    scratch = scratchToUse;
    screen.reserve (scratch != nullptr ? std::min (searchWidthFor (longestLength), scratch->longestWidth()) : 0);
}

void LoopPointSearch::begin (const float* const* channels, int numChannels, int length, const float* guideStorage)
{
    guideLength = std::max (length, 0) / 4;
    float* guide = const_cast<float*> (guideStorage);

    // Every fourth sample, channels averaged: a sixteenth of the work of a
    // full-rate search, and fine enough for a loop point.
    std::fill (guide, guide + guideLength, 0.0f);

    if (numChannels > 0)
    {
        for (int j = 0; j < guideLength; ++j)
        {
            float sum = 0.0f;
            for (int c = 0; c < numChannels; ++c)
                sum += channels[c][4 * j];
            guide[j] = sum / (float) numChannels;
        }
    }

    d = guide;
    searchWidth = searchWidthFor (length);
    base = guideLength - searchWidth;
    best = std::numeric_limits<float>::lowest();
    bestShift = 0;
    shift = 0;
    screened = screen.begin (scratch, d, d + base, searchWidth);
    screenReady = false;
    nextCandidate = 0;
}

void LoopPointSearch::consider (int candidate, float sum)
{
    const float r = sum / (float) (searchWidth - candidate);
    if (r > best)
    {
        best = r;
        bestShift = candidate;
    }
}

bool LoopPointSearch::advance (long long& budget)
{
    if (screened)
        return advanceScreened (budget);

    // Each shift's sum runs over h in order, in float, so that the chosen
    // loop point does not depend on how the search is scheduled. Thirty-two
    // shifts are accumulated side by side: their sums are independent, so
    // this hides the latency of the additions without reordering any of them
    // (eight vector registers of four, enough to keep the adder busy). Work
    // is taken a group of shifts at a time, so a search can be spread over
    // several calls.
    constexpr int lanes = 32;

    for (; shift + lanes <= searchWidth; shift += lanes)
    {
        if (budget <= 0)
            return false;
        const float* delayed = d + base + shift;
        const int shared = searchWidth - shift - (lanes - 1);

        float sums[lanes] = {};
        for (int h = 0; h < shared; ++h)
        {
            const float head = d[h];
            const float* row = delayed + h;
            for (int l = 0; l < lanes; ++l)
                sums[l] += head * row[l];
        }

        for (int l = 0; l < lanes; ++l)
        {
            const int overlap = searchWidth - shift - l;
            for (int h = shared; h < overlap; ++h)
                sums[l] += d[h] * delayed[l + h];
            consider (shift + l, sums[l]);
        }
        budget -= (long long) lanes * (searchWidth - shift);
    }

    for (; shift < searchWidth; ++shift)
    {
        if (budget <= 0)
            return false;
        const int overlap = searchWidth - shift;
        const float* delayed = d + base + shift;

        float sum = 0.0f;
        for (int h = 0; h < overlap; ++h)
            sum += d[h] * delayed[h];
        consider (shift, sum);
        budget -= overlap;
    }
    return true;
}

bool LoopPointSearch::advanceScreened (long long& budget)
{
    if (! screenReady)
    {
        if (! screen.advance (budget))
            return false;
        screenReady = true;
        nextCandidate = 0;
    }

    // The shifts that survived the screen get their float sums exactly as the
    // full search makes them, eight side by side, and are considered in
    // increasing order, so the first maximum wins as it does there.
    constexpr int lanes = 32;
    const int* candidates = screen.candidates();
    const int count = screen.candidateCount();

    while (nextCandidate < count)
    {
        if (budget <= 0)
            return false;
        const int group = std::min (lanes, count - nextCandidate);
        const int* shifts = candidates + nextCandidate;
        const float* rows[lanes];
        for (int l = 0; l < group; ++l)
            rows[l] = d + base + shifts[l];
        const int shared = searchWidth - shifts[group - 1];

        float sums[lanes] = {};
        long long spent = 0;
        if (group == lanes)
        {
            for (int h = 0; h < shared; ++h)
            {
                const float head = d[h];
                for (int l = 0; l < lanes; ++l)
                    sums[l] += head * rows[l][h];
            }
        }
        else
        {
            for (int h = 0; h < shared; ++h)
            {
                const float head = d[h];
                for (int l = 0; l < group; ++l)
                    sums[l] += head * rows[l][h];
            }
        }

        for (int l = 0; l < group; ++l)
        {
            const int overlap = searchWidth - shifts[l];
            for (int h = shared; h < overlap; ++h)
                sums[l] += d[h] * rows[l][h];
            consider (shifts[l], sums[l]);
            spent += overlap;
        }
        budget -= spent;
        nextCandidate += group;
    }
    return true;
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
