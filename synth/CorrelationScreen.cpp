#include "synth/CorrelationScreen.h"
#include "synth/FourierStages.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
int transformSizeFor (int width)
{
    // Zero-padding to at least twice the width makes the circular correlation
    // the linear one for every shift.
    int size = 1;
    while (size < 2 * width)
        size *= 2;
    return size;
}

// Largest magnitude for which the float sums of the search cannot overflow.
constexpr double largestScreenedValue = 1.0e15;

// Unit roundoff of float, and room for what underflow can lose.
const double floatUnit = std::ldexp (1.0, -24);
const double underflowStep = std::ldexp (1.0, -149);

// The FFT's own error is of order log2(size) * 1e-16 of |head| * |delayed|;
// this margin is many thousand times that, and still far below the float
// sums' bound.
constexpr double transformMargin = 1.0e-9;
} // namespace

void CorrelationScratch::reserve (int longestWidth)
{
    widthLimit = std::max (longestWidth, 0);
    largestSize = widthLimit > 0 ? transformSizeFor (widthLimit) : 0;

    real.assign ((size_t) largestSize, 0.0);
    imaginary.assign ((size_t) largestSize, 0.0);
    twiddleReal.assign ((size_t) largestSize, 0.0);
    twiddleImaginary.assign ((size_t) largestSize, 0.0);
    for (int h = 1; h < largestSize; h *= 2)
        for (int j = 0; j < h; ++j)
        {
            const double angle = 3.14159265358979323846 * (double) j / (double) h;
            twiddleReal[(size_t) (h + j)] = std::cos (angle);
            twiddleImaginary[(size_t) (h + j)] = -std::sin (angle);
        }

    user = lastTicket = 0;
}

size_t CorrelationScratch::reservedBytes() const noexcept
{
    return (real.capacity() + imaginary.capacity() + twiddleReal.capacity() + twiddleImaginary.capacity()) * sizeof (double);
}

void CorrelationScreen::reserve (int longestWidth)
{
    candidateList.assign ((size_t) std::max (longestWidth, 0), 0);
    count = 0;
    phase = Phase::done;
}

size_t CorrelationScreen::reservedBytes() const noexcept
{
    return candidateList.capacity() * sizeof (int);
}

bool CorrelationScreen::begin (CorrelationScratch* scratchToUse, const float* head, const float* delayed, int searchWidth)
{
    phase = Phase::done;
    count = 0;
    if (scratchToUse == nullptr || searchWidth < narrowestWorthScreening || searchWidth > scratchToUse->widthLimit
        || searchWidth > (int) candidateList.size())
        return false;

    // One pass over both that does not stop early: a branch per sample would
    // keep it from working on whole vectors, and this runs on the audio thread
    // outside the work's budget. The bound is taken as a float: the float
    // nearest 1e15 lies below it and the next one above it, so a float is
    // within the one exactly when within the other (a NaN is within neither).
    const float limit = (float) largestScreenedValue;
    int within = 0;
    for (int h = 0; h < searchWidth; ++h)
        within += (int) (std::abs (head[h]) <= limit) + (int) (std::abs (delayed[h]) <= limit);
    if (within != 2 * searchWidth)
        return false;

    scratch = scratchToUse;
    a = head;
    b = delayed;
    width = searchWidth;
    size = transformSizeFor (width);
    stages = 0;
    while ((1 << stages) < size)
        ++stages;
    // Blocks of 1024 points: their real and imaginary parts take 16 KB, and
    // a block's stages are run a pass at a time, a piece of work short
    // enough for the budget of a block of a few samples at 192 kHz (all of
    // its ten stages at once were about four times that).
    blockSize = std::min (size, 1024);
    blockStages = 0;
    while ((1 << blockStages) < blockSize)
        ++blockStages;
    blockPasses = FourierStages::passesPerBlock (blockSize);
    ticket = ++scratch->lastTicket;
    phase = Phase::pack;
    position = 0;
    return true;
}

long long CorrelationScreen::costOfStep (Phase step) const noexcept
{
    // In the loop search's multiply-adds (about a quarter of a nanosecond
    // each), per item of the step.
    switch (step)
    {
        case Phase::pack: return 4; // writes to storage the cache may no longer hold
        case Phase::forwardStages:
        case Phase::inverseStages: return twoStagesAt (stageIndex) ? 16 : 6;
        case Phase::forwardBlocks:
        case Phase::inverseBlocks: // in the cache: cheaper per butterfly; a block's stages spread over its passes
            return blockPasses > 0 ? 3 * (blockSize / 2) * blockStages / blockPasses : 0;
        case Phase::combine: return 4;
        // Running sums that wait for each other, and square roots and
        // divisions: measured, not counted.
        case Phase::totals: return 3;
        case Phase::energies: return 10;
        case Phase::bounds: return 17;
        case Phase::collect: return 2;
        case Phase::done: return 0;
    }
    return 0;
}

int CorrelationScreen::itemsIn (Phase step) const noexcept
{
    switch (step)
    {
        case Phase::pack:
        case Phase::combine: return size;
        case Phase::forwardStages:
        case Phase::inverseStages: return twoStagesAt (stageIndex) ? size / 4 : size / 2; // quads or butterflies
        case Phase::forwardBlocks:
        case Phase::inverseBlocks: return size / blockSize * blockPasses;
        case Phase::totals:
        case Phase::energies:
        case Phase::bounds:
        case Phase::collect: return width;
        case Phase::done: return 0;
    }
    return 0;
}

long long CorrelationScreen::workLeft() const noexcept
{
    if (phase == Phase::done)
        return 0;
    // A whole pass costs about 3 per point and stage.
    const long long passes = 3LL * size * (stages - blockStages);
    long long left = 0;
    for (auto step : { Phase::pack, Phase::forwardStages, Phase::forwardBlocks, Phase::combine, Phase::inverseBlocks,
                       Phase::inverseStages, Phase::totals, Phase::energies, Phase::bounds, Phase::collect })
    {
        if (step < phase)
            continue;
        const bool staged = step == Phase::forwardStages || step == Phase::inverseStages;
        if (staged)
            left += passes;
        else
            left += costOfStep (step) * itemsIn (step);
    }
    // What the current step has done already.
    if (phase == Phase::forwardStages)
        left -= 3LL * size * (stages - 1 - stageIndex);
    else if (phase == Phase::inverseStages)
        left -= 3LL * size * (stageIndex - blockStages);
    left -= costOfStep (phase) * position;
    return std::max (left, 0LL);
}

bool CorrelationScreen::advance (long long& budget)
{
    // The least a step does, so that a small budget still gets on: a few
    // thousand multiply-adds at most, what a block of a few samples at
    // 192 kHz plans for.
    constexpr int smallestStep = 256;
    while (phase != Phase::done)
    {
        if (budget <= 0)
            return false;

        // Another screen used the transform storage since this one's last
        // step: start the transform again.
        if (! (phase == Phase::pack && position == 0) && scratch->user != ticket)
        {
            phase = Phase::pack;
            position = 0;
        }

        const int items = itemsIn (phase);
        const long long cost = costOfStep (phase);
        const long long affordable = std::max<long long> (cost >= smallestStep ? 1 : smallestStep, budget / cost);
        const int to = position + (int) std::min<long long> (items - position, affordable);
        budget -= cost * (to - position);
        switch (phase)
        {
            case Phase::pack: pack (position, to); break;
            case Phase::forwardStages:
                if (twoStagesAt (stageIndex))
                    FourierStages::splitTwo (arrays(), 1 << stageIndex, position, to);
                else
                    FourierStages::split (arrays(), 1 << stageIndex, position, to);
                break;
            case Phase::forwardBlocks: FourierStages::splitBlockPasses (arrays(), blockSize, position, to); break;
            case Phase::combine: combine (position, to); break;
            case Phase::inverseBlocks: FourierStages::mergeBlockPasses (arrays(), blockSize, position, to); break;
            case Phase::inverseStages:
                // A merging pass of two stages is named by its wider one.
                if (twoStagesAt (stageIndex))
                    FourierStages::mergeTwo (arrays(), 2 << stageIndex, position, to);
                else
                    FourierStages::merge (arrays(), 1 << stageIndex, position, to);
                break;
            case Phase::totals: totals (position, to); break;
            case Phase::energies: energies (position, to); break;
            case Phase::bounds: bounds (position, to); break;
            case Phase::collect: collect (position, to); break;
            case Phase::done: break;
        }
        position = to;
        if (position < items)
            continue;

        position = 0;
        switch (phase)
        {
            case Phase::pack:
                stageIndex = stages - 1;
                phase = stageIndex >= blockStages ? Phase::forwardStages : Phase::forwardBlocks;
                break;
            case Phase::forwardStages:
                stageIndex -= twoStagesAt (stageIndex) ? 2 : 1;
                if (stageIndex < blockStages)
                    phase = Phase::forwardBlocks;
                break;
            case Phase::forwardBlocks: phase = Phase::combine; break;
            case Phase::combine: phase = Phase::inverseBlocks; break;
            case Phase::inverseBlocks:
                stageIndex = blockStages;
                phase = stageIndex < stages ? Phase::inverseStages : Phase::totals;
                break;
            case Phase::inverseStages:
                stageIndex += twoStagesAt (stageIndex) ? 2 : 1;
                if (stageIndex >= stages)
                    phase = Phase::totals;
                break;
            case Phase::totals:
                phase = Phase::energies;
                headEnergy = delayedEnergy = 0.0;
                break;
            case Phase::energies: phase = Phase::bounds; break;
            case Phase::bounds:
                phase = Phase::collect;
                count = 0;
                break;
            case Phase::collect: phase = Phase::done; break;
            case Phase::done: break;
        }
    }
    return true;
}

void CorrelationScreen::pack (int from, int to)
{
    // Both real sequences in one complex transform: head as the real part,
    // delayed as the imaginary part.
    scratch->user = ticket;
    double* re = scratch->real.data();
    double* im = scratch->imaginary.data();
    for (int j = from; j < to; ++j)
    {
        re[j] = j < width ? (double) a[j] : 0.0;
        im[j] = j < width ? (double) b[j] : 0.0;
    }
}

FourierStages::Arrays CorrelationScreen::arrays() const noexcept
{
    return { scratch->real.data(), scratch->imaginary.data(), scratch->twiddleReal.data(), scratch->twiddleImaginary.data() };
}

bool CorrelationScreen::twoStagesAt (int index) const noexcept
{
    // Whole passes take two stages at a time where two are left: splitting
    // from the widest down, merging up to the widest.
    if (phase == Phase::forwardStages)
        return index - 1 >= blockStages;
    return (stages - index) % 2 == 0 && index + 1 < stages;
}

void CorrelationScreen::combine (int from, int to)
{
    // Splits the packed transform into the head's (A) and the delayed
    // sequence's (B), and forms the correlation's transform conj(A) * B. It is
    // stored conjugated, so that the forward transform of it is the conjugate
    // of the inverse, whose real part is all that is needed.
    //
    // Frequency k pairs with size - k. In bit-reversed order the two sit in
    // the same block of positions [m, 2m), mirrored: p and 3m - 1 - p. Each
    // pair is formed at its lower position.
    double* re = scratch->real.data();
    double* im = scratch->imaginary.data();
    auto pair = [&] (int p, int q)
    {
        const double zr = re[p], zi = im[p];
        const double yr = re[q], yi = im[q];
        const double ar = 0.5 * (zr + yr), ai = 0.5 * (zi - yi);
        const double br = 0.5 * (zi + yi), bi = -0.5 * (zr - yr);
        const double cr = ar * br + ai * bi, ci = ar * bi - ai * br;
        re[p] = cr;
        im[p] = -ci;
        if (q != p)
        {
            re[q] = cr;
            im[q] = ci;
        }
    };
    int p = from;
    if (p == 0 && p < to)
        pair (0, 0), ++p;
    while (p < to)
    {
        int m = 1;
        while (2 * m <= p)
            m *= 2;
        // Positions of the block [m, 2m) up to `to`: p pairs with 3m - 1 - p.
        const int end = std::min (to, 2 * m);
        for (; p < end; ++p)
            if (p <= 3 * m - 1 - p)
                pair (p, 3 * m - 1 - p);
    }
}

void CorrelationScreen::totals (int from, int to)
{
    // The energies of both parts, for the transform's own margin.
    if (from == 0)
        headTotal = delayedTotal = 0.0;
    for (int h = from; h < to; ++h)
    {
        headTotal += (double) a[h] * (double) a[h];
        delayedTotal += (double) b[h] * (double) b[h];
    }
    if (to == width)
        margin = transformMargin * std::sqrt (headTotal * delayedTotal) + underflowStep;
}

void CorrelationScreen::energies (int from, int to)
{
    // For shift i, the energies of the two parts it pairs, running from the
    // last shift (one pair) to the first (all of them).
    double* im = scratch->imaginary.data();
    for (int t = from; t < to; ++t)
    {
        const int i = width - 1 - t;
        const int n = width - i;
        headEnergy += (double) a[n - 1] * (double) a[n - 1];
        delayedEnergy += (double) b[i] * (double) b[i];
        im[i] = headEnergy * delayedEnergy;
    }
}

void CorrelationScreen::bounds (int from, int to)
{
    // For every shift, the interval in which its float mean product must lie:
    // the dot product of n float terms summed in order strays from the exact
    // value by at most gamma(n) times the sum of the terms' magnitudes (plus
    // what underflow can lose), and that sum is at most the product of the
    // two parts' energies' square roots. The interval replaces each shift's
    // value: the upper end in the real part, the lower in the imaginary.
    double* re = scratch->real.data();
    double* im = scratch->imaginary.data();
    const double scale = 1.0 / (double) size;
    if (from == 0)
        lowestWinner = -std::numeric_limits<double>::infinity();

    for (int i = from; i < to; ++i)
    {
        const double n = (double) (width - i);
        const double terms = (n + 1.0) * floatUnit;
        const double gamma = terms / (1.0 - terms);
        const double spread = gamma * std::sqrt (im[i]) * (1.0 + 1.0e-9) + margin + n * underflowStep;
        const double sum = re[i] * scale;

        double lower = (sum - spread) / n;
        double upper = (sum + spread) / n;
        // The division by n rounds once more, in float.
        lower -= std::abs (lower) * 2.0 * floatUnit + underflowStep;
        upper += std::abs (upper) * 2.0 * floatUnit + underflowStep;
        re[i] = upper;
        im[i] = lower;
    }
    for (int i = from; i < to; ++i)
        lowestWinner = std::max (lowestWinner, im[i]);
}

void CorrelationScreen::collect (int from, int to)
{
    // A shift whose upper end is below some shift's lower end cannot be the
    // maximum; every other one is kept.
    const double* upper = scratch->real.data();
    for (int i = from; i < to; ++i)
        if (upper[i] >= lowestWinner)
            candidateList[(size_t) count++] = i;
}
