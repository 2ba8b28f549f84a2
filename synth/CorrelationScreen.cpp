#include "synth/CorrelationScreen.h"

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
    if (scratchToUse == nullptr || searchWidth < narrowestWorthScreening
        || searchWidth > scratchToUse->widthLimit || searchWidth > (int) candidateList.size())
        return false;

    for (int h = 0; h < searchWidth; ++h)
        if (! (std::abs (head[h]) <= largestScreenedValue && std::abs (delayed[h]) <= largestScreenedValue))
            return false;

    scratch = scratchToUse;
    a = head;
    b = delayed;
    width = searchWidth;
    size = transformSizeFor (width);
    stages = 0;
    while ((1 << stages) < size)
        ++stages;
    ticket = ++scratch->lastTicket;
    phase = Phase::pack;
    return true;
}

bool CorrelationScreen::advance (long long& budget)
{
    // What each step costs, in the loop search's multiply-adds (about a
    // quarter of a nanosecond each), per element of the transform.
    auto costOf = [] (Phase step) -> long long {
        switch (step)
        {
            case Phase::pack:          return 2;
            case Phase::forwardStages:
            case Phase::inverseStages: return 3;
            case Phase::combine:       return 4;
            case Phase::bounds:        return 10;
            case Phase::collect:       return 1;
            case Phase::done:          return 0;
        }
        return 0;
    };

    while (phase != Phase::done)
    {
        if (budget <= 0)
            return false;

        // Another screen used the transform storage since this one's last
        // step: start the transform again.
        if (phase != Phase::pack && scratch->user != ticket)
            phase = Phase::pack;

        budget -= costOf (phase) * size;
        switch (phase)
        {
            case Phase::pack:
                pack();
                phase = Phase::forwardStages;
                stageIndex = stages - 1;
                break;
            case Phase::forwardStages:
                splittingStage (1 << stageIndex);
                if (--stageIndex < 0)
                    phase = Phase::combine;
                break;
            case Phase::combine:
                combine();
                phase = Phase::inverseStages;
                stageIndex = 0;
                break;
            case Phase::inverseStages:
                mergingStage (1 << stageIndex);
                if (++stageIndex == stages)
                    phase = Phase::bounds;
                break;
            case Phase::bounds:  bounds();  phase = Phase::collect; break;
            case Phase::collect: collect(); phase = Phase::done; break;
            case Phase::done:    break;
        }
    }
    return true;
}

void CorrelationScreen::pack()
{
    // Both real sequences in one complex transform: head as the real part,
    // delayed as the imaginary part.
    scratch->user = ticket;
    double* re = scratch->real.data();
    double* im = scratch->imaginary.data();
    for (int j = 0; j < width; ++j)
    {
        re[j] = (double) a[j];
        im[j] = (double) b[j];
    }
    std::fill (re + width, re + size, 0.0);
    std::fill (im + width, im + size, 0.0);
}

namespace
{
// One radix-2 stage of a decimation-in-frequency transform (natural order in,
// bit-reversed out) over pairs halfSpan apart.
void splitPairs (double* __restrict re, double* __restrict im,
                 const double* __restrict wr, const double* __restrict wi, int size, int halfSpan)
{
    if (halfSpan == 1) // the factor is 1
    {
        for (int u = 0; u < size; u += 2)
        {
            const double dr = re[u] - re[u + 1], di = im[u] - im[u + 1];
            re[u] += re[u + 1];
            im[u] += im[u + 1];
            re[u + 1] = dr;
            im[u + 1] = di;
        }
        return;
    }
    for (int start = 0; start < size; start += 2 * halfSpan)
        for (int j = 0; j < halfSpan; ++j)
        {
            const int u = start + j, v = u + halfSpan;
            const double dr = re[u] - re[v], di = im[u] - im[v];
            re[u] += re[v];
            im[u] += im[v];
            re[v] = dr * wr[j] - di * wi[j];
            im[v] = dr * wi[j] + di * wr[j];
        }
}

// One radix-2 stage of a decimation-in-time transform (bit-reversed in,
// natural order out).
void mergePairs (double* __restrict re, double* __restrict im,
                 const double* __restrict wr, const double* __restrict wi, int size, int halfSpan)
{
    if (halfSpan == 1) // the factor is 1
    {
        for (int u = 0; u < size; u += 2)
        {
            const double pr = re[u + 1], pi = im[u + 1];
            re[u + 1] = re[u] - pr;
            im[u + 1] = im[u] - pi;
            re[u] += pr;
            im[u] += pi;
        }
        return;
    }
    for (int start = 0; start < size; start += 2 * halfSpan)
        for (int j = 0; j < halfSpan; ++j)
        {
            const int u = start + j, v = u + halfSpan;
            const double pr = re[v] * wr[j] - im[v] * wi[j];
            const double pi = re[v] * wi[j] + im[v] * wr[j];
            re[v] = re[u] - pr;
            im[v] = im[u] - pi;
            re[u] += pr;
            im[u] += pi;
        }
}
} // namespace

// The forward transform is taken twice: once splitting (natural order in, bit
// reversed out) and once merging (bit reversed in, natural order out), so
// that neither needs a reordering pass.
void CorrelationScreen::splittingStage (int halfSpan)
{
    splitPairs (scratch->real.data(), scratch->imaginary.data(),
                scratch->twiddleReal.data() + halfSpan, scratch->twiddleImaginary.data() + halfSpan, size, halfSpan);
}

void CorrelationScreen::mergingStage (int halfSpan)
{
    mergePairs (scratch->real.data(), scratch->imaginary.data(),
                scratch->twiddleReal.data() + halfSpan, scratch->twiddleImaginary.data() + halfSpan, size, halfSpan);
}

void CorrelationScreen::combine()
{
    // Splits the packed transform into the head's (A) and the delayed
    // sequence's (B), and forms the correlation's transform conj(A) * B. It is
    // stored conjugated, so that the forward transform of it is the conjugate
    // of the inverse, whose real part is all that is needed.
    //
    // Frequency k pairs with size - k. In bit-reversed order the two sit in
    // the same block of positions [m, 2m), mirrored: p and 3m - 1 - p.
    double* re = scratch->real.data();
    double* im = scratch->imaginary.data();
    auto pair = [&] (int p, int q) {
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
    pair (0, 0);
    for (int m = 1; m < size; m *= 2)
        for (int p = m, q = 2 * m - 1; p <= q; ++p, --q)
            pair (p, q);
}

void CorrelationScreen::bounds()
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

    double headTotal = 0.0, delayedTotal = 0.0;
    for (int h = 0; h < width; ++h)
    {
        headTotal += (double) a[h] * (double) a[h];
        delayedTotal += (double) b[h] * (double) b[h];
    }
    const double margin = transformMargin * std::sqrt (headTotal * delayedTotal) + underflowStep;

    // The energies first (a running sum), then the intervals, which are
    // independent of each other.
    double headEnergy = 0.0, delayedEnergy = 0.0;
    for (int i = width - 1; i >= 0; --i)
    {
        const int n = width - i;
        headEnergy += (double) a[n - 1] * (double) a[n - 1];
        delayedEnergy += (double) b[i] * (double) b[i];
        im[i] = headEnergy * delayedEnergy;
    }

    for (int i = 0; i < width; ++i)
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

    lowestWinner = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < width; ++i)
        lowestWinner = std::max (lowestWinner, im[i]);
}

void CorrelationScreen::collect()
{
    // A shift whose upper end is below some shift's lower end cannot be the
    // maximum; every other one is kept.
    const double* upper = scratch->real.data();
    count = 0;
    for (int i = 0; i < width; ++i)
        if (upper[i] >= lowestWinner)
            candidateList[(size_t) count++] = i;
}
