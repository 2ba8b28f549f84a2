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
    buffer.assign ((size_t) largestSize, {});
    twiddles.resize ((size_t) largestSize / 2);
    const double turn = 2.0 * 3.14159265358979323846 / (double) std::max (largestSize, 1);
    for (size_t k = 0; k < twiddles.size(); ++k)
        twiddles[k] = { std::cos (turn * (double) k), -std::sin (turn * (double) k) };
    user = lastTicket = 0;
}

size_t CorrelationScratch::reservedBytes() const noexcept
{
    return (buffer.capacity() + twiddles.capacity()) * sizeof (std::complex<double>);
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
    while (phase != Phase::done)
    {
        if (budget <= 0)
            return false;

        // Another screen used the transform storage since this one's last
        // step: start the transform again.
        if (phase != Phase::pack && scratch->user != ticket)
            phase = Phase::pack;

        switch (phase)
        {
            case Phase::pack:           pack();    phase = Phase::forwardReorder; break;
            case Phase::forwardReorder: reorder(); phase = Phase::forwardStages; stageIndex = 0; break;
            case Phase::forwardStages:
                stage (1 << stageIndex);
                if (++stageIndex == stages)
                    phase = Phase::combine;
                break;
            case Phase::combine:        combine(); phase = Phase::inverseReorder; break;
            case Phase::inverseReorder: reorder(); phase = Phase::inverseStages; stageIndex = 0; break;
            case Phase::inverseStages:
                stage (1 << stageIndex);
                if (++stageIndex == stages)
                    phase = Phase::bounds;
                break;
            case Phase::bounds:         bounds();  phase = Phase::collect; break;
            case Phase::collect:        collect(); phase = Phase::done; break;
            case Phase::done:           break;
        }
        budget -= size;
    }
    return true;
}

void CorrelationScreen::pack()
{
    // Both real sequences in one complex transform: head as the real part,
    // delayed as the imaginary part.
    scratch->user = ticket;
    auto* x = scratch->buffer.data();
    for (int j = 0; j < width; ++j)
        x[j] = { (double) a[j], (double) b[j] };
    std::fill (x + width, x + size, std::complex<double> {});
}

void CorrelationScreen::reorder()
{
    auto* x = scratch->buffer.data();
    for (int i = 1, j = 0; i < size; ++i)
    {
        int bit = size >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (x[i], x[j]);
    }
}

void CorrelationScreen::stage (int halfSpan)
{
    auto* x = scratch->buffer.data();
    const auto* w = scratch->twiddles.data();
    const int stride = scratch->largestSize / (2 * halfSpan);
    for (int start = 0; start < size; start += 2 * halfSpan)
    {
        for (int j = 0; j < halfSpan; ++j)
        {
            const double wr = w[j * stride].real(), wi = w[j * stride].imag();
            const double ur = x[start + j].real(), ui = x[start + j].imag();
            const double pr = x[start + j + halfSpan].real(), pi = x[start + j + halfSpan].imag();
            const double vr = pr * wr - pi * wi, vi = pr * wi + pi * wr;
            x[start + j] = { ur + vr, ui + vi };
            x[start + j + halfSpan] = { ur - vr, ui - vi };
        }
    }
}

void CorrelationScreen::combine()
{
    // Splits the packed transform into the head's (A) and the delayed
    // sequence's (B), and forms the correlation's transform conj(A) * B. It is
    // stored conjugated, so that running the forward transform again yields
    // the conjugate of the inverse, whose real part is all that is needed.
    auto* x = scratch->buffer.data();
    for (int k = 0; k <= size / 2; ++k)
    {
        const int j = (size - k) & (size - 1);
        const double zr = x[k].real(), zi = x[k].imag();
        const double yr = x[j].real(), yi = x[j].imag();
        const double ar = 0.5 * (zr + yr), ai = 0.5 * (zi - yi);
        const double br = 0.5 * (zi + yi), bi = -0.5 * (zr - yr);
        const double cr = ar * br + ai * bi, ci = ar * bi - ai * br;
        x[k] = { cr, -ci };
        if (j != k)
            x[j] = { cr, ci };
    }
}

void CorrelationScreen::bounds()
{
    // For every shift, the interval in which its float mean product must lie:
    // the dot product of n float terms summed in order strays from the exact
    // value by at most gamma(n) times the sum of the terms' magnitudes (plus
    // what underflow can lose), and that sum is at most the product of the
    // two parts' energies' square roots. The interval replaces each shift's
    // value, real part the upper end, imaginary part the lower.
    auto* x = scratch->buffer.data();
    const double scale = 1.0 / (double) size;

    double headTotal = 0.0, delayedTotal = 0.0;
    for (int h = 0; h < width; ++h)
    {
        headTotal += (double) a[h] * (double) a[h];
        delayedTotal += (double) b[h] * (double) b[h];
    }
    const double margin = transformMargin * std::sqrt (headTotal * delayedTotal) + underflowStep;

    double headEnergy = 0.0, delayedEnergy = 0.0;
    lowestWinner = -std::numeric_limits<double>::infinity();
    for (int i = width - 1; i >= 0; --i)
    {
        const int n = width - i;
        headEnergy += (double) a[n - 1] * (double) a[n - 1];
        delayedEnergy += (double) b[i] * (double) b[i];

        const double terms = (double) (n + 1) * floatUnit;
        const double gamma = terms / (1.0 - terms);
        const double spread = gamma * std::sqrt (headEnergy * delayedEnergy) * (1.0 + 1.0e-9)
                            + margin + (double) n * underflowStep;
        const double sum = x[i].real() * scale;

        double lower = (sum - spread) / (double) n;
        double upper = (sum + spread) / (double) n;
        // The division by n rounds once more, in float.
        lower -= std::abs (lower) * 2.0 * floatUnit + underflowStep;
        upper += std::abs (upper) * 2.0 * floatUnit + underflowStep;

        x[i] = { upper, lower };
        lowestWinner = std::max (lowestWinner, lower);
    }
}

void CorrelationScreen::collect()
{
    // A shift whose upper end is below some shift's lower end cannot be the
    // maximum; every other one is kept.
    const auto* x = scratch->buffer.data();
    count = 0;
    for (int i = 0; i < width; ++i)
        if (x[i].real() >= lowestWinner)
            candidateList[(size_t) count++] = i;
}
