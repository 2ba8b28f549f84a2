#include "synth/LoopPointSearch.h"

#include <algorithm>
#include <limits>

namespace
{
// The screen's candidates are not known before it runs: this many shifts of
// full overlap is what the estimate counts for them (a voiced sound leaves a
// handful).
constexpr long long guessedCandidates = 16;

// A multiply-add of the float sums costs about two of the work's units (they
// are summed over rows the cache does not always hold: measured).
constexpr long long sumCost = 2;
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

namespace
{
long long workForWidth (long long width, int screenableWidth) noexcept
{
    if (width < CorrelationScreen::narrowestWorthScreening || width > screenableWidth)
        return sumCost * width * (width + 1) / 2;
    // The screen's packing, transforms and combination over twice the width,
    // its bounds, and the sums of the few candidates it leaves.
    long long size = 1, stages = 0;
    while (size < 2 * width)
        size *= 2, ++stages;
    return size * (8 + 6 * stages) + 32 * width + sumCost * guessedCandidates * width;
}
}

long long LoopPointSearch::workFor (int length, int screenableWidth) noexcept
{
    return workForWidth (searchWidthFor (length), screenableWidth);
}

void LoopPointSearch::reserve (int longestLength, CorrelationScratch* scratchToUse)
{
    scratch = scratchToUse;
    screen.reserve (scratch != nullptr ? std::min (searchWidthFor (longestLength), scratch->longestWidth()) : 0);
}

void LoopPointSearch::begin (const float* const* channels, int numChannels, int length, const float* guideStorage)
{
    const int guideSamples = std::max (length, 0) / 4;
    float* guide = const_cast<float*> (guideStorage);

    // Every fourth sample, channels averaged: a sixteenth of the work of a
    // full-rate search, and fine enough for a loop point.
    std::fill (guide, guide + guideSamples, 0.0f);
    if (numChannels > 0)
    {
        for (int j = 0; j < guideSamples; ++j)
        {
            float sum = 0.0f;
            for (int c = 0; c < numChannels; ++c)
                sum += channels[c][4 * j];
            guide[j] = sum / (float) numChannels;
        }
    }
    beginOnGuide (guide, length);
}

void LoopPointSearch::beginOnGuide (const float* guide, int length)
{
    guideLength = std::max (length, 0) / 4;
    d = guide;
    searchWidth = searchWidthFor (length);
    base = guideLength - searchWidth;
    best = std::numeric_limits<float>::lowest();
    bestShift = 0;
    nextShift = 0;
    nextCandidate = 0;
    group = {};
    // Whether the screen can take these values is known only once it starts;
    // a search it declines runs in full.
    screened = scratch != nullptr && searchWidth >= CorrelationScreen::narrowestWorthScreening
        && searchWidth <= scratch->longestWidth();
    screenStarted = screenReady = false;
}

long long LoopPointSearch::workLeft() const noexcept
{
    const long long width = searchWidth;
    long long left = 0;
    if (group.active)
    {
        left += sumCost * (long long) (group.shared - group.h) * group.count;
        for (int l = group.lane; l < group.count; ++l)
            left += sumCost * (width - group.shifts[l] - std::max (group.shared, l == group.lane ? group.h : 0));
    }
    if (screened && ! screenReady)
    {
        if (! screenStarted)
            return left + workForWidth (searchWidth, searchWidth);
        return left + screen.workLeft() + sumCost * guessedCandidates * width;
    }
    if (screened)
    {
        for (int i = nextCandidate; i < screen.candidateCount(); ++i)
            left += sumCost * (width - screen.candidates()[i]);
        return left;
    }
    // The full search: the overlaps of the shifts not yet begun.
    const long long first = nextShift;
    left += sumCost * (width - first) * (width - first + 1) / 2;
    return left;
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

bool LoopPointSearch::nextGroup()
{
    Group g;
    if (screened)
    {
        const int count = screen.candidateCount();
        g.count = std::min (lanes, count - nextCandidate);
        for (int l = 0; l < g.count; ++l)
            g.shifts[l] = screen.candidates()[nextCandidate + l];
        nextCandidate += g.count;
    }
    else
    {
        g.count = std::min (lanes, searchWidth - nextShift);
        for (int l = 0; l < g.count; ++l)
            g.shifts[l] = nextShift + l;
        nextShift += g.count;
    }
    if (g.count <= 0)
        return false;
    // Every lane's overlap reaches at least as far as the last shift's.
    g.shared = searchWidth - g.shifts[g.count - 1];
    g.active = true;
    group = g;
    return true;
}

bool LoopPointSearch::advanceGroup (long long& budget)
{
    // Over the shared part, the lanes' sums are independent of each other, so
    // running them side by side hides the latency of the additions without
    // reordering any of them.
    constexpr int smallestStep = 64; // 4096 multiply-adds for a full group
    const float* rows[lanes];
    for (int l = 0; l < group.count; ++l)
        rows[l] = d + base + group.shifts[l];

    // Consecutive shifts read one sliding window of the guide.
    const bool consecutive = group.count == lanes && group.shifts[lanes - 1] - group.shifts[0] == lanes - 1;
    while (group.h < group.shared)
    {
        if (budget <= 0)
            return false;
        const long long affordable = std::max<long long> (smallestStep, budget / (sumCost * group.count));
        const int end = group.h + (int) std::min<long long> (group.shared - group.h, affordable);
        // The sums in locals, so that they stay in registers.
        float sums[lanes];
        std::copy (group.sums, group.sums + lanes, sums);
        if (consecutive)
        {
            const float* window = rows[0];
            for (int h = group.h; h < end; ++h)
            {
                const float head = d[h];
                const float* w = window + h;
                for (int l = 0; l < lanes; ++l)
                    sums[l] += head * w[l];
            }
        }
        else if (group.count == lanes)
        {
            for (int h = group.h; h < end; ++h)
            {
                const float head = d[h];
                for (int l = 0; l < lanes; ++l)
                    sums[l] += head * rows[l][h];
            }
        }
        else
        {
            for (int h = group.h; h < end; ++h)
            {
                const float head = d[h];
                for (int l = 0; l < group.count; ++l)
                    sums[l] += head * rows[l][h];
            }
        }
        std::copy (sums, sums + lanes, group.sums);
        budget -= sumCost * (long long) (end - group.h) * group.count;
        group.h = end;
    }

    // Then each lane's own rest, in increasing shift order.
    while (group.lane < group.count)
    {
        const int l = group.lane;
        const int overlap = searchWidth - group.shifts[l];
        if (group.h < group.shared)
            group.h = group.shared;
        while (group.h < overlap)
        {
            if (budget <= 0)
                return false;
            const int end
                = group.h + (int) std::min<long long> (overlap - group.h, std::max<long long> (smallestStep, budget / sumCost));
            float sum = group.sums[l];
            for (int h = group.h; h < end; ++h)
                sum += d[h] * rows[l][h];
            group.sums[l] = sum;
            budget -= sumCost * (end - group.h);
            group.h = end;
        }
        consider (group.shifts[l], group.sums[l]);
        ++group.lane;
        group.h = group.shared;
    }
    group.active = false;
    return true;
}

bool LoopPointSearch::advance (long long& budget)
{
    if (screened && ! screenReady)
    {
        if (! screenStarted)
        {
            if (budget <= 0)
                return false;
            screenStarted = true;
            if (! screen.begin (scratch, d, d + base, searchWidth))
            {
                screened = false; // the screen cannot bound these values
                return advance (budget);
            }
        }
        if (! screen.advance (budget))
            return false;
        screenReady = true;
    }

    for (;;)
    {
        if (! group.active && ! nextGroup())
            return true;
        if (! advanceGroup (budget))
            return false;
    }
}
