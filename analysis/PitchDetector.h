#pragma once

// Time-domain wavelet pitch estimator and the tracker that smooths its output.
//
// The estimator halves the rate of the block level by level (pairwise averaging),
// measures the spacing of peaks and troughs at each level and accepts a pitch as
// soon as two successive levels agree on the period. It always assumes a sample
// rate of 44100 Hz; callers rescale the result to their real rate.
//
// Nothing here allocates for blocks of up to pitchScratchSize samples, so both
// layers are safe to call from the audio thread.

constexpr int pitchScratchSize = 1024;

// The highest pitch the estimator accepts, in its 44100 Hz frame.
constexpr double highestTrackedFrequency = 3000.0;

// Working storage of one estimate. Large (about 20 KB), so the tracker owns one
// instead of putting it on the audio thread's stack for every window.
struct PitchScratch
{
    double work[pitchScratchSize];
    int histogram[pitchScratchSize];
    int troughs[pitchScratchSize];
    int peaks[pitchScratchSize];
};

// Frequency in hertz (of a 44100 Hz frame) of the `count` samples starting at
// `startIndex`, or 0 when no pitch is found. Only the largest power of two not
// above `count` is analysed. Blocks containing NaN or infinity give 0.
// Uses `scratch` for blocks up to pitchScratchSize samples and the heap beyond.
double estimateRawPitch (const double* samples, int startIndex, int count, PitchScratch& scratch);

// Same, with its working storage on the stack (or the heap for long blocks).
double estimateRawPitch (const double* samples, int startIndex, int count);

// Steps of the estimator, exposed so their rules can be checked in isolation.
namespace pitchdetail
{
// Smallest spacing, minus one, between two extrema of a kind at `level` (the
// rate halved `level` times): the period of the highest accepted frequency.
int extremumSpacing (int level);

// Scans w[0 .. m-1] for troughs and peaks: an extremum counts only after a
// crossing of `dc` towards it, when it lies at least `threshold` from `dc` and
// more than `delta` samples after the previous extremum of its kind. The lists
// must hold m entries.
void findExtrema (const double* w, int m, double dc, double threshold, int delta, int* troughs, int& troughCount, int* peaks,
                  int& peakCount);

// The distance d in 0 ... length-1 whose neighbourhood d - delta ... d + delta
// holds the most counts of `histogram`. Ties keep the earlier distance, except a
// tie at exactly twice the current best, which moves to the doubled distance.
int bestDistance (const int* histogram, int length, int delta);

// The same, scanning every distance in turn (the reference the above follows).
int bestDistanceByScan (const int* histogram, int length, int delta);
} // namespace pitchdetail

// The estimator's window of pitchScratchSize samples, taken in as they come:
// the copy in double precision, the sum and the extremes that an estimate
// starts from are made a block at a time, so that the estimate once the
// window is whole does only the rest. It gives the same as estimateRawPitch
// on the window's samples, bit for bit.
class PitchWindow
{
public:
    static constexpr int size = pitchScratchSize;

    PitchWindow() noexcept { clear(); }
    void clear() noexcept;
    // Takes samples up to a whole window; returns how many it took.
    int append (const float* samples, int count) noexcept;
    int count() const noexcept { return filled; }
    // The raw pitch of the whole window (0 until it is whole).
    double estimate (PitchScratch& scratch) const noexcept;

private:
    double values[size];
    double sum = 0.0, maximum = 0.0, minimum = 0.0;
    int filled = 0;
};

class PitchTracker
{
public:
    double previousPitch = -1.0; // last accepted pitch, -1 when none
    int confidence = -1;         // -1 until the first pitched window, then 0 ... 5

    // Estimates the block and applies the tracking rule; returns the tracked
    // pitch (44100 Hz frame) or 0.
    double track (const double* samples, int startIndex, int count);
    // The same for a whole window taken in as it came.
    double track (const PitchWindow& window);

    // The tracking rule alone, fed with a raw estimate (0 = no pitch).
    double applyRaw (double raw);

private:
    PitchScratch scratch;
};
