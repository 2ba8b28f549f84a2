#include "analysis/PitchDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr double referenceRate = 44100.0;
constexpr double highestFrequency = highestTrackedFrequency;
constexpr double amplitudeRatio = 0.75;
constexpr int levelCount = 6;
constexpr double noSlope = -1000.0;
constexpr int noIndex = -1000000;
constexpr double searchStartMagnitude = 1.79769e308;

constexpr double relativeTolerance = 0.5;
constexpr int confidenceCap = 5;
constexpr int octaveTrust = 3;

struct WorkArrays
{
    double* work;
    int* histogram;
    int* troughs;
    int* peaks;
};

int largestPowerOfTwoAtMost (int count)
{
    int n = 1;
    while (n <= count / 2)
        n *= 2;
    return n;
}

// Counts the distance of every extremum to the next one and the one after it.
// Returns the number of pairs counted.
int addDistances (const int* list, int count, int* histogram)
{
    int pairs = 0;
    for (int i = 0; i < count; ++i)
        for (int k = 1; k <= 2 && i + k < count; ++k)
        {
            ++histogram[std::abs (list[i] - list[i + k])];
            ++pairs;
        }
    return pairs;
}

// Count-weighted mean distance around `best`; `histogram` holds nothing at or
// beyond `limit`.
double modeDistance (const int* h, int limit, int best, int delta)
{
    double weighted = 0.0;
    double total = 0.0;
    for (int j = -delta; j <= delta; ++j)
    {
        const int d = best + j;
        if (d < 0 || d >= limit || h[d] <= 0)
            continue;
        weighted += static_cast<double> (d) * h[d];
        total += h[d];
    }
    return weighted / total;
}
} // namespace

namespace pitchdetail
{
int extremumSpacing (int level)
{
    return static_cast<int> (referenceRate / (std::ldexp (1.0, level) * highestFrequency));
}

void findExtrema (const double* w, int m, double dc, double threshold, int delta, int* troughs, int& troughCount, int* peaks,
                  int& peakCount)
{
    bool lookForTrough = false;
    bool lookForPeak = false;
    double previousSlope = noSlope;
    int lastTrough = noIndex;
    int lastPeak = noIndex;
    troughCount = 0;
    peakCount = 0;
    if (m < 2)
        return;

    double a = w[0] - dc;
    const auto visit = [&] (int i)
    {
        const double b = w[i] - dc;

        if (a <= 0.0 && b > 0.0)
        {
            lookForPeak = true;
            lookForTrough = false;
        }
        else if (a >= 0.0 && b < 0.0)
        {
            lookForTrough = true;
            lookForPeak = false;
        }

        const double slope = b - a;

        // Only a sample far enough from dc can be an extremum, and most are
        // not: that test goes first, so the common sample takes one branch.
        if (std::fabs (a) >= threshold && previousSlope > noSlope)
        {
            const int candidate = i - 1;

            if (lookForTrough && previousSlope < 0.0 && slope >= 0.0 && candidate > lastTrough + delta)
            {
                troughs[troughCount++] = candidate;
                lastTrough = candidate;
                lookForTrough = false;
            }
            else if (lookForPeak && previousSlope > 0.0 && slope <= 0.0 && candidate > lastPeak + delta)
            {
                peaks[peakCount++] = candidate;
                lastPeak = candidate;
                lookForPeak = false;
            }
        }

        previousSlope = slope;
        a = b;
    };

    // Eight samples at a time: a stretch that does not cross dc changes
    // nothing when no sample in it is far enough from dc to be an extremum,
    // or when the scan is not looking for one (it found one since the last
    // crossing). Such a stretch only hands on its last value and slope.
    // Rounding is monotonic, so its extreme samples bound every w - dc in it.
    constexpr int stretch = 8;
    int i = 1;
    for (; i + stretch <= m; i += stretch)
    {
        const double* x = w + i - 1; // the stretch's a values and b values
        const double lo = std::min (std::min (std::min (x[0], x[1]), std::min (x[2], x[3])),
                                    std::min (std::min (x[4], x[5]), std::min (std::min (x[6], x[7]), x[8])));
        const double hi = std::max (std::max (std::max (x[0], x[1]), std::max (x[2], x[3])),
                                    std::max (std::max (x[4], x[5]), std::max (std::max (x[6], x[7]), x[8])));
        const double lowest = lo - dc;
        const double highest = hi - dc;
        // A crossing needs a sample on each side of dc, one of them strictly.
        const bool crosses = (highest > 0.0 && lowest <= 0.0) || (highest >= 0.0 && lowest < 0.0);
        const bool anyFar = ! (highest < threshold && lowest > -threshold);
        if (crosses || (anyFar && (lookForTrough || lookForPeak)))
        {
            for (int k = 0; k < stretch; ++k)
                visit (i + k);
            continue;
        }
        const double last = x[stretch] - dc;
        previousSlope = last - (x[stretch - 1] - dc);
        a = last;
    }
    for (; i < m; ++i)
        visit (i);
}

// The plain scan: the window sum slides in integers, so it equals the sum over
// d - delta ... d + delta clipped to 0 ... length-1.
int bestDistanceByScan (const int* h, int length, int delta)
{
    int sum = 0;
    for (int k = 0; k <= delta && k < length; ++k)
        sum += h[k];

    int bestCount = -1;
    int best = -1;
    for (int d = 0; d < length; ++d)
    {
        if (d > 0)
        {
            const int entering = d + delta;
            const int leaving = d - delta - 1;
            if (entering < length)
                sum += h[entering];
            if (leaving >= 0)
                sum -= h[leaving];
        }

        if (sum == bestCount && d == 2 * best)
            best = d;
        else if (sum > bestCount)
        {
            bestCount = sum;
            best = d;
        }
    }
    return best;
}

// The same answer from the histogram's few filled distances: the window sum
// only changes where one of them enters or leaves the window, so the scan can
// go from one such place to the next, taking within each stretch of constant
// sum the first distance and any doubling of the best that lands inside it.
int bestDistance (const int* h, int length, int delta)
{
    if (length > pitchScratchSize)
        return bestDistanceByScan (h, length, delta);

    // The histogram is mostly empty: look at four bins at a time.
    int filled[pitchScratchSize];
    int count = 0;
    int k = 0;
    for (; k + 4 <= length; k += 4)
    {
        std::uint64_t bins[2];
        std::memcpy (bins, h + k, sizeof bins);
        if ((bins[0] | bins[1]) == 0)
            continue;
        for (int j = k; j < k + 4; ++j)
            if (h[j] != 0)
                filled[count++] = j;
    }
    for (; k < length; ++k)
        if (h[k] != 0)
            filled[count++] = k;

    int sum = 0;
    int bestCount = -1;
    int best = -1;
    int entered = 0, left = 0;
    for (int d = 0; d < length;)
    {
        while (entered < count && std::max (0, filled[entered] - delta) <= d)
            sum += h[filled[entered++]];
        while (left < count && filled[left] + delta + 1 <= d)
            sum -= h[filled[left++]];

        int next = length;
        if (entered < count)
            next = std::min (next, std::max (0, filled[entered] - delta));
        if (left < count)
            next = std::min (next, filled[left] + delta + 1);

        if (sum == bestCount && d == 2 * best)
            best = d;
        else if (sum > bestCount)
        {
            bestCount = sum;
            best = d;
        }
        // The rest of the stretch d+1 ... next-1 has the same sum: only a
        // doubling of the best can still move it there.
        if (sum == bestCount)
            for (int doubled = 2 * best; doubled > d && doubled < next; doubled = 2 * best)
                best = doubled;

        d = next;
    }
    return best;
}

} // namespace pitchdetail

namespace
{
// Copies the block, sums it in order and finds its extremes, starting from
// the given values (the sum carries on from `sum`). The sum is one chain of
// additions; the extremes run in four lanes beside it, so that nothing else
// waits on one long chain. Four running extremes of their own samples each
// give the extremes of all (the order only decides which zero of two signs is
// kept when zero is an extreme, and no later step tells those apart). A NaN
// in the block leaves the extremes as they are and makes the sum NaN.
template <typename Sample>
double copyBlock (const Sample* samples, int n, double* w, double& maximum, double& minimum, double sum = 0.0)
{
    double hi0 = maximum, hi1 = maximum, hi2 = maximum, hi3 = maximum;
    double lo0 = minimum, lo1 = minimum, lo2 = minimum, lo3 = minimum;
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const double x0 = samples[i], x1 = samples[i + 1], x2 = samples[i + 2], x3 = samples[i + 3];
        w[i] = x0;
        w[i + 1] = x1;
        w[i + 2] = x2;
        w[i + 3] = x3;
        sum += x0;
        sum += x1;
        sum += x2;
        sum += x3;
        hi0 = std::max (hi0, x0);
        hi1 = std::max (hi1, x1);
        hi2 = std::max (hi2, x2);
        hi3 = std::max (hi3, x3);
        lo0 = std::min (lo0, x0);
        lo1 = std::min (lo1, x1);
        lo2 = std::min (lo2, x2);
        lo3 = std::min (lo3, x3);
    }
    for (; i < n; ++i)
    {
        const double x = samples[i];
        w[i] = x;
        sum += x;
        hi0 = std::max (hi0, x);
        lo0 = std::min (lo0, x);
    }
    maximum = std::max (std::max (hi0, hi1), std::max (hi2, hi3));
    minimum = std::min (std::min (lo0, lo1), std::min (lo2, lo3));
    return sum;
}

// The estimate of a block of n samples from its sum and extremes. Level 0 is
// the block (`block`, which it does not change); each level after it, at
// half the rate of the one before, is made in the work array.
double estimateFromSums (const double* block, int n, double sum, double maximum, double minimum, const WorkArrays& arrays)
{
    double* w = arrays.work;
    int* h = arrays.histogram;

    // Infinite samples show in the extremes; finite ones never sum to NaN (a
    // sum that overflows stays infinite), so a NaN sum means a NaN sample.
    if (std::isinf (maximum) || std::isinf (minimum) || std::isnan (sum))
        return 0.0;

    const double dc = sum / n;
    const double threshold = amplitudeRatio * std::max (maximum - dc, dc - minimum);

    double previousMode = -1.0; // -1: the previous level gave no mode distance
    int m = n;
    const double* samples = block;

    for (int level = 0;;)
    {
        const int delta = pitchdetail::extremumSpacing (level);

        if (m < 2)
            return 0.0;

        int troughCount = 0;
        int peakCount = 0;
        pitchdetail::findExtrema (samples, m, dc, threshold, delta, arrays.troughs, troughCount, arrays.peaks, peakCount);

        if (troughCount == 0 && peakCount == 0)
            return 0.0;

        std::fill (h, h + n, 0);
        const int pairs = addDistances (arrays.troughs, troughCount, h) + addDistances (arrays.peaks, peakCount, h);

        double mode = -1.0;
        if (pairs > 0)
        {
            const int best = pitchdetail::bestDistance (h, m, delta);
            mode = modeDistance (h, n, best, delta);

            if (previousMode > -1.0 && std::fabs (2.0 * mode - previousMode) <= 2.0 * delta)
                return referenceRate / (std::ldexp (1.0, level - 1) * previousMode);
        }

        previousMode = mode;
        if (++level >= levelCount)
            return 0.0;

        const int half = m / 2;
        for (int i = 0; i < half; ++i)
            w[i] = (samples[2 * i] + samples[2 * i + 1]) * 0.5;
        samples = w;
        m = half;
    }
}

double estimatePowerOfTwoBlock (const double* samples, int n, const WorkArrays& arrays)
{
    double maximum = -searchStartMagnitude;
    double minimum = searchStartMagnitude;
    const double sum = copyBlock (samples, n, arrays.work, maximum, minimum);
    return estimateFromSums (arrays.work, n, sum, maximum, minimum, arrays);
}

// |trunc(previous - x)| / x: differences below a whole hertz count as none.
double relativeDifference (double previous, double x)
{
    return std::fabs (std::trunc (previous - x)) / x;
}
} // namespace

double estimateRawPitch (const double* samples, int startIndex, int count, PitchScratch& scratch)
{
    if (samples == nullptr || startIndex < 0 || count < 2)
        return 0.0;

    const int n = largestPowerOfTwoAtMost (count);
    const double* block = samples + startIndex;

    if (n <= pitchScratchSize)
        return estimatePowerOfTwoBlock (block, n, { scratch.work, scratch.histogram, scratch.troughs, scratch.peaks });

    // Longer blocks than the audio path ever passes: allocate.
    std::vector<double> work (static_cast<size_t> (n));
    std::vector<int> ints (static_cast<size_t> (n) * 3);
    return estimatePowerOfTwoBlock (block, n, { work.data(), ints.data(), ints.data() + n, ints.data() + 2 * n });
}

double estimateRawPitch (const double* samples, int startIndex, int count)
{
    PitchScratch scratch;
    return estimateRawPitch (samples, startIndex, count, scratch);
}

void PitchWindow::clear() noexcept
{
    filled = 0;
    sum = 0.0;
    maximum = -searchStartMagnitude;
    minimum = searchStartMagnitude;
}

int PitchWindow::append (const float* samples, int count) noexcept
{
    const int take = std::clamp (count, 0, size - filled);
    // As the block at once: one chain of additions in order, from the sum so far.
    sum = copyBlock (samples, take, values + filled, maximum, minimum, sum);
    filled += take;
    return take;
}

double PitchWindow::estimate (PitchScratch& scratch) const noexcept
{
    if (filled < size)
        return 0.0;
    return estimateFromSums (values, size, sum, maximum, minimum,
                             { scratch.work, scratch.histogram, scratch.troughs, scratch.peaks });
}

double PitchTracker::track (const double* samples, int startIndex, int count)
{
    return applyRaw (estimateRawPitch (samples, startIndex, count, scratch));
}

double PitchTracker::track (const PitchWindow& window)
{
    return applyRaw (window.estimate (scratch));
}

double PitchTracker::applyRaw (double raw)
{
    // The estimator only ever returns 0 or a positive finite value; anything else
    // handed in here is read as "no pitch" so the state stays meaningful.
    const double p = (std::isfinite (raw) && raw > 0.0) ? raw : -1.0;
    double tracked = -1.0;

    if (p == -1.0)
    {
        if (previousPitch == -1.0)
        {
        }
        else if (confidence >= 1)
        {
            --confidence;
            tracked = previousPitch;
        }
        else
        {
            previousPitch = -1.0;
            confidence = 0;
        }
    }
    else if (previousPitch == -1.0)
    {
        previousPitch = p;
        confidence = 1;
        tracked = p;
    }
    else if (relativeDifference (previousPitch, p) < relativeTolerance)
    {
        previousPitch = p;
        confidence = std::min (confidence + 1, confidenceCap);
        tracked = p;
    }
    else if (confidence >= octaveTrust && relativeDifference (previousPitch, 2.0 * p) < relativeTolerance)
    {
        previousPitch = 2.0 * p; // read an octave too low
        tracked = previousPitch;
    }
    else if (confidence >= octaveTrust && relativeDifference (previousPitch, p / 2.0) < relativeTolerance)
    {
        previousPitch = p / 2.0; // read an octave too high
        tracked = previousPitch;
    }
    else if (confidence >= 1)
    {
        confidence = std::max (confidence - 1, 0); // a single wild value
        tracked = previousPitch;
    }
    else
    {
        previousPitch = p;
        confidence = 1;
        tracked = p;
    }

    return (confidence >= 1 && tracked != -1.0) ? tracked : 0.0;
}
