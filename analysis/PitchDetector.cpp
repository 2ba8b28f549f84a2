#include "analysis/PitchDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
constexpr double referenceRate = 44100.0;
constexpr double highestFrequency = 3000.0;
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

void findExtrema (const double* w, int m, double dc, double threshold, int delta,
                  int* troughs, int& troughCount, int* peaks, int& peakCount)
{
    bool lookForTrough = false;
    bool lookForPeak = false;
    double previousSlope = noSlope;
    int lastTrough = noIndex;
    int lastPeak = noIndex;
    troughCount = 0;
    peakCount = 0;

    for (int i = 1; i < m; ++i)
    {
        const double a = w[i - 1] - dc;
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

        if (previousSlope > noSlope)
        {
            const int candidate = i - 1;
            const bool farEnough = std::fabs (a) >= threshold;

            if (lookForTrough && previousSlope < 0.0 && slope >= 0.0 && farEnough
                && candidate > lastTrough + delta)
            {
                troughs[troughCount++] = candidate;
                lastTrough = candidate;
                lookForTrough = false;
            }
            else if (lookForPeak && previousSlope > 0.0 && slope <= 0.0 && farEnough
                     && candidate > lastPeak + delta)
            {
                peaks[peakCount++] = candidate;
                lastPeak = candidate;
                lookForPeak = false;
            }
        }

        previousSlope = slope;
    }
}

// The window sum slides in integers, so it equals the plain sum over
// d - delta ... d + delta clipped to 0 ... length-1.
int bestDistance (const int* h, int length, int delta)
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
} // namespace pitchdetail

namespace
{
double estimatePowerOfTwoBlock (const double* samples, int n, const WorkArrays& arrays)
{
    double* w = arrays.work;
    int* h = arrays.histogram;

    double sum = 0.0;
    double maximum = -searchStartMagnitude;
    double minimum = searchStartMagnitude;
    for (int i = 0; i < n; ++i)
    {
        const double x = samples[i];
        if (! std::isfinite (x))
            return 0.0;
        w[i] = x;
        sum += x;
        maximum = std::max (maximum, x);
        minimum = std::min (minimum, x);
    }

    const double dc = sum / n;
    const double threshold = amplitudeRatio * std::max (maximum - dc, dc - minimum);

    double previousMode = -1.0; // -1: the previous level gave no mode distance
    int m = n;

    for (int level = 0;; )
    {
        const int delta = pitchdetail::extremumSpacing (level);

        if (m < 2)
            return 0.0;

        int troughCount = 0;
        int peakCount = 0;
        pitchdetail::findExtrema (w, m, dc, threshold, delta, arrays.troughs, troughCount, arrays.peaks, peakCount);

        if (troughCount == 0 && peakCount == 0)
            return 0.0;

        std::fill (h, h + n, 0);
        const int pairs = addDistances (arrays.troughs, troughCount, h)
                        + addDistances (arrays.peaks, peakCount, h);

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
            w[i] = (w[2 * i] + w[2 * i + 1]) * 0.5;
        m = half;
    }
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

double PitchTracker::track (const double* samples, int startIndex, int count)
{
    return applyRaw (estimateRawPitch (samples, startIndex, count, scratch));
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
