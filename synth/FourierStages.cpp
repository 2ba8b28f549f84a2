#include "synth/FourierStages.h"

#include <algorithm>

namespace FourierStages
{
namespace
{
// Runs body (start, first, last) over the runs of a stage's items [from, to)
// that lie in one group of `perGroup` items, the group starting at point
// start (groups are `groupSpan` points apart): no division per item.
template <typename Body> void forRuns (int perGroup, int groupSpan, int from, int to, Body&& body)
{
    int start = (from / perGroup) * groupSpan;
    int first = from % perGroup;
    int left = to - from;
    while (left > 0)
    {
        const int last = std::min (perGroup, first + left);
        body (start, first, last);
        left -= last - first;
        first = 0;
        start += groupSpan;
    }
}
}

void split (const Arrays& a, int h, int from, int to) noexcept
{
    double* __restrict re = a.re;
    double* __restrict im = a.im;
    if (h == 1) // the factor is 1
    {
        for (int u = 2 * from; u < 2 * to; u += 2)
        {
            const double dr = re[u] - re[u + 1], di = im[u] - im[u + 1];
            re[u] += re[u + 1];
            im[u] += im[u + 1];
            re[u + 1] = dr;
            im[u + 1] = di;
        }
        return;
    }
    const double* __restrict wr = a.twiddleRe + h;
    const double* __restrict wi = a.twiddleIm + h;
    forRuns (h, 2 * h, from, to,
             [&] (int start, int first, int last)
             {
                 double* __restrict r0 = re + start;
                 double* __restrict i0 = im + start;
                 double* __restrict r1 = re + start + h;
                 double* __restrict i1 = im + start + h;
                 for (int j = first; j < last; ++j)
                 {
                     const double dr = r0[j] - r1[j], di = i0[j] - i1[j];
                     r0[j] += r1[j];
                     i0[j] += i1[j];
                     r1[j] = dr * wr[j] - di * wi[j];
                     i1[j] = dr * wi[j] + di * wr[j];
                 }
             });
}

void merge (const Arrays& a, int h, int from, int to) noexcept
{
    double* __restrict re = a.re;
    double* __restrict im = a.im;
    if (h == 1) // the factor is 1
    {
        for (int u = 2 * from; u < 2 * to; u += 2)
        {
            const double pr = re[u + 1], pi = im[u + 1];
            re[u + 1] = re[u] - pr;
            im[u + 1] = im[u] - pi;
            re[u] += pr;
            im[u] += pi;
        }
        return;
    }
    const double* __restrict wr = a.twiddleRe + h;
    const double* __restrict wi = a.twiddleIm + h;
    forRuns (h, 2 * h, from, to,
             [&] (int start, int first, int last)
             {
                 double* __restrict r0 = re + start;
                 double* __restrict i0 = im + start;
                 double* __restrict r1 = re + start + h;
                 double* __restrict i1 = im + start + h;
                 for (int j = first; j < last; ++j)
                 {
                     const double pr = r1[j] * wr[j] - i1[j] * wi[j];
                     const double pi = r1[j] * wi[j] + i1[j] * wr[j];
                     r1[j] = r0[j] - pr;
                     i1[j] = i0[j] - pi;
                     r0[j] += pr;
                     i0[j] += pi;
                 }
             });
}

namespace
{
// One run of quads within a group, j = first ... last - 1; the rows are q
// points apart. Separate functions with restricted pointers, so that the
// loops run on vectors.
void splitQuads (double* __restrict r0, double* __restrict r1, double* __restrict r2, double* __restrict r3,
                 double* __restrict i0, double* __restrict i1, double* __restrict i2, double* __restrict i3,
                 const double* __restrict wHr, const double* __restrict wHi, const double* __restrict wGr,
                 const double* __restrict wGi, const double* __restrict wQr, const double* __restrict wQi, int first,
                 int last) noexcept
{
    for (int j = first; j < last; ++j)
    {
        // The stage over pairs h apart: (0, 2) and (1, 3), the second with
        // the factor of j + q (wG).
        const double d02r = r0[j] - r2[j], d02i = i0[j] - i2[j];
        const double a0r = r0[j] + r2[j], a0i = i0[j] + i2[j];
        const double a2r = d02r * wHr[j] - d02i * wHi[j];
        const double a2i = d02r * wHi[j] + d02i * wHr[j];
        const double d13r = r1[j] - r3[j], d13i = i1[j] - i3[j];
        const double a1r = r1[j] + r3[j], a1i = i1[j] + i3[j];
        const double a3r = d13r * wGr[j] - d13i * wGi[j];
        const double a3i = d13r * wGi[j] + d13i * wGr[j];
        // The stage over pairs q apart: (0, 1) and (2, 3).
        const double e01r = a0r - a1r, e01i = a0i - a1i;
        const double e23r = a2r - a3r, e23i = a2i - a3i;
        r0[j] = a0r + a1r;
        i0[j] = a0i + a1i;
        r1[j] = e01r * wQr[j] - e01i * wQi[j];
        i1[j] = e01r * wQi[j] + e01i * wQr[j];
        r2[j] = a2r + a3r;
        i2[j] = a2i + a3i;
        r3[j] = e23r * wQr[j] - e23i * wQi[j];
        i3[j] = e23r * wQi[j] + e23i * wQr[j];
    }
}

void mergeQuads (double* __restrict r0, double* __restrict r1, double* __restrict r2, double* __restrict r3,
                 double* __restrict i0, double* __restrict i1, double* __restrict i2, double* __restrict i3,
                 const double* __restrict wHr, const double* __restrict wHi, const double* __restrict wGr,
                 const double* __restrict wGi, const double* __restrict wQr, const double* __restrict wQi, int first,
                 int last) noexcept
{
    for (int j = first; j < last; ++j)
    {
        // The stage over pairs q apart: (0, 1) and (2, 3).
        const double p1r = r1[j] * wQr[j] - i1[j] * wQi[j];
        const double p1i = r1[j] * wQi[j] + i1[j] * wQr[j];
        const double p3r = r3[j] * wQr[j] - i3[j] * wQi[j];
        const double p3i = r3[j] * wQi[j] + i3[j] * wQr[j];
        const double b0r = r0[j] + p1r, b0i = i0[j] + p1i;
        const double b1r = r0[j] - p1r, b1i = i0[j] - p1i;
        const double b2r = r2[j] + p3r, b2i = i2[j] + p3i;
        const double b3r = r2[j] - p3r, b3i = i2[j] - p3i;
        // The stage over pairs h apart: (0, 2) and (1, 3).
        const double p2r = b2r * wHr[j] - b2i * wHi[j];
        const double p2i = b2r * wHi[j] + b2i * wHr[j];
        const double q3r = b3r * wGr[j] - b3i * wGi[j];
        const double q3i = b3r * wGi[j] + b3i * wGr[j];
        r0[j] = b0r + p2r;
        i0[j] = b0i + p2i;
        r2[j] = b0r - p2r;
        i2[j] = b0i - p2i;
        r1[j] = b1r + q3r;
        i1[j] = b1i + q3i;
        r3[j] = b1r - q3r;
        i3[j] = b1i - q3i;
    }
}

// The two narrowest stages of a block (pairs 2 and 1 apart), whose factors
// are 1 and -i: splitting, then the same two merging, over points [from, to).
void splitNarrowest (double* __restrict re, double* __restrict im, int from, int to) noexcept
{
    for (int u = from; u < to; u += 4)
    {
        // Pairs 2 apart; the second pair's factor is -i.
        const double a0r = re[u] + re[u + 2], a0i = im[u] + im[u + 2];
        const double a2r = re[u] - re[u + 2], a2i = im[u] - im[u + 2];
        const double a1r = re[u + 1] + re[u + 3], a1i = im[u + 1] + im[u + 3];
        const double a3r = im[u + 1] - im[u + 3], a3i = re[u + 3] - re[u + 1];
        // Pairs 1 apart, factor 1.
        re[u] = a0r + a1r;
        im[u] = a0i + a1i;
        re[u + 1] = a0r - a1r;
        im[u + 1] = a0i - a1i;
        re[u + 2] = a2r + a3r;
        im[u + 2] = a2i + a3i;
        re[u + 3] = a2r - a3r;
        im[u + 3] = a2i - a3i;
    }
}

void mergeNarrowest (double* __restrict re, double* __restrict im, int from, int to) noexcept
{
    for (int u = from; u < to; u += 4)
    {
        // Pairs 1 apart, factor 1.
        const double b0r = re[u] + re[u + 1], b0i = im[u] + im[u + 1];
        const double b1r = re[u] - re[u + 1], b1i = im[u] - im[u + 1];
        const double b2r = re[u + 2] + re[u + 3], b2i = im[u + 2] + im[u + 3];
        const double b3r = re[u + 2] - re[u + 3], b3i = im[u + 2] - im[u + 3];
        // Pairs 2 apart; the second pair's factor is -i.
        re[u] = b0r + b2r;
        im[u] = b0i + b2i;
        re[u + 2] = b0r - b2r;
        im[u + 2] = b0i - b2i;
        re[u + 1] = b1r + b3i;
        im[u + 1] = b1i - b3r;
        re[u + 3] = b1r - b3i;
        im[u + 3] = b1i + b3r;
    }
}
}

namespace
{
using QuadKernel = void (*) (double*, double*, double*, double*, double*, double*, double*, double*, const double*, const double*,
                             const double*, const double*, const double*, const double*, int, int) noexcept;
using NarrowestKernel = void (*) (double*, double*, int, int) noexcept;

// Quads [from, to) of the two stages over pairs h and h / 2 apart, with the
// kernels of one direction: the narrowest pair of stages has its own.
void twoStages (const Arrays& a, int h, int from, int to, QuadKernel quads, NarrowestKernel narrowest) noexcept
{
    const int q = h / 2;
    if (q == 1)
    {
        narrowest (a.re, a.im, 4 * from, 4 * to);
        return;
    }
    forRuns (q, 4 * q, from, to,
             [&] (int start, int first, int last)
             {
                 double* r0 = a.re + start;
                 double* i0 = a.im + start;
                 quads (r0, r0 + q, r0 + h, r0 + h + q, i0, i0 + q, i0 + h, i0 + h + q, a.twiddleRe + h, a.twiddleIm + h,
                        a.twiddleRe + h + q, a.twiddleIm + h + q, a.twiddleRe + q, a.twiddleIm + q, first, last);
             });
}
}

void splitTwo (const Arrays& a, int h, int from, int to) noexcept
{
    twoStages (a, h, from, to, splitQuads, splitNarrowest);
}

void mergeTwo (const Arrays& a, int h, int from, int to) noexcept
{
    twoStages (a, h, from, to, mergeQuads, mergeNarrowest);
}

namespace
{
// The stages of a transform of `size` points (a power of two).
int stagesOf (int size) noexcept
{
    int stages = 0;
    while ((1 << stages) < size)
        ++stages;
    return stages;
}
}

int passesPerBlock (int blockSize) noexcept
{
    return (stagesOf (blockSize) + 1) / 2;
}

namespace
{
// Pass `pass` of a block's splitting stages: two stages at a time from the
// widest, a last single one if their number is odd.
void splitBlockPass (const Arrays& a, int blockSize, int block, int pass) noexcept
{
    const int h = (blockSize / 2) >> (2 * pass);
    if (h >= 2)
        splitTwo (a, h, block * (blockSize / 4), (block + 1) * (blockSize / 4));
    else if (h == 1)
        split (a, 1, block * (blockSize / 2), (block + 1) * (blockSize / 2));
}

// Pass `pass` of a block's merging stages: a first single stage if their
// number is odd, then two at a time.
void mergeBlockPass (const Arrays& a, int blockSize, int block, int pass) noexcept
{
    const bool odd = stagesOf (blockSize) % 2 == 1;
    if (odd && pass == 0)
    {
        merge (a, 1, block * (blockSize / 2), (block + 1) * (blockSize / 2));
        return;
    }
    // The narrower of the pass's two stages: pairs 1, 4, 16, ... apart, or
    // 2, 8, 32, ... after a single first stage.
    const int h = odd ? 2 << (2 * (pass - 1)) : 1 << (2 * pass);
    mergeTwo (a, 2 * h, block * (blockSize / 4), (block + 1) * (blockSize / 4));
}
}

void splitBlockPasses (const Arrays& a, int blockSize, int from, int to) noexcept
{
    const int passes = passesPerBlock (blockSize);
    for (int item = from; item < to; ++item)
        splitBlockPass (a, blockSize, item / passes, item % passes);
}

void mergeBlockPasses (const Arrays& a, int blockSize, int from, int to) noexcept
{
    const int passes = passesPerBlock (blockSize);
    for (int item = from; item < to; ++item)
        mergeBlockPass (a, blockSize, item / passes, item % passes);
}
}
