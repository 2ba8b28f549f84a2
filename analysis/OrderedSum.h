#pragma once

#include <cmath>

// x[0] + x[1] + ... + x[n-1] in double precision, added in that order, for
// `largestMagnitude` at least the largest |x[i]|.
//
// Added one after the other, every sum waits for the one before. But when
// every x[i] is a whole multiple of 2^-k for a k at which n times the largest
// magnitude stays below 2^52 of those units, no partial sum in any order is
// rounded, so four running sums give the very same total. That holds for
// single-precision audio (and its squares) unless a sample is tiny next to
// the largest; a block where it does not is added sample after sample.
template <typename Sample>
double orderedSum (const Sample* x, int n, double largestMagnitude)
{
    const double bound = n * largestMagnitude;
    if (bound > 0.0 && bound < 0x1p52)
    {
        int exponent = 0;
        std::frexp (bound, &exponent); // bound < 2^exponent
        const double scale = std::ldexp (1.0, 52 - exponent);
        // Rounds y to a whole number while |y| < 2^51, which scaling keeps.
        constexpr double rounder = 0x1.8p52;
        double sums[4] = {};
        double fractions[4] = {};
        int i = 0;
        for (; i + 4 <= n; i += 4)
            for (int lane = 0; lane < 4; ++lane)
            {
                const double v = x[i + lane];
                const double y = v * scale;
                fractions[lane] += std::fabs (((y + rounder) - rounder) - y);
                sums[lane] += v;
            }
        for (; i < n; ++i)
        {
            const double v = x[i];
            const double y = v * scale;
            fractions[0] += std::fabs (((y + rounder) - rounder) - y);
            sums[0] += v;
        }
        if ((fractions[0] + fractions[1]) + (fractions[2] + fractions[3]) == 0.0)
            return (sums[0] + sums[1]) + (sums[2] + sums[3]);
    }

    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += x[i];
    return sum;
}
