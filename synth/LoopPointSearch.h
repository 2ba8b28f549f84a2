#pragma once

#include "synth/CorrelationScreen.h"

// The loop-point search, in steps.
//
// On a guide of every fourth resampled sample (channels averaged), shift i
// compares the head with the sound delayed by base + i guide samples over
// their whole overlap; the loop point is the delay with the highest mean
// product (first maximum wins), searched between about 40 % and 100 % of the
// sound. Each shift's float sum runs over its overlap in order, so that the
// chosen point does not depend on how the search is scheduled.
//
// begin() takes the guide; each advance() works until about `budget`
// multiply-adds are spent, returning true once every shift has been tried.
// The work comes in pieces of a few thousand multiply-adds, so a search can
// be spread over many small budgets. After reserve(), a search that fits the
// given scratch screens the shifts first (see CorrelationScreen) and sums
// only those that could win: the result is the same, bit for bit, at a small
// part of the cost for a long sound.
class LoopPointSearch
{
public:
    // Allocates room to screen searches of sounds up to longestLength samples
    // with the given scratch (which must outlive the search).
    void reserve (int longestLength, CorrelationScratch* scratch);
    size_t reservedBytes() const noexcept { return screen.reservedBytes(); }

    // Builds the guide of `numChannels` resampled channels into caller storage
    // of length / 4 floats, which must stay untouched until the search ends.
    void begin (const float* const* channels, int numChannels, int length, const float* guide);
    // Starts on a guide already built (length / 4 floats, kept unchanged).
    void beginOnGuide (const float* guide, int length);

    bool advance (long long& budget);
    int loopPoint() const { return (base + bestShift) * 4; }

    // About how many multiply-adds the search still needs (before its screen
    // has run, the candidates' share is a guess).
    long long workLeft() const noexcept;
    // Whether the search has begun its screen and not finished it: the
    // transform storage it shares is in use.
    bool isScreening() const noexcept { return screened && ! screenReady && screen.inProgress(); }
    // Whether the next step is to start the screen.
    bool wantsScreen() const noexcept { return screened && ! screenReady && ! screenStarted; }

    // About how many multiply-adds the search of a sound of `length` samples
    // takes, screened when its width is at most screenableWidth.
    static long long workFor (int length, int screenableWidth) noexcept;

    // Widest search (in guide samples) for a sound of the given length.
    static int searchWidthFor (int length);
    // The earliest loop point the search can choose for a sound of that length.
    static int earliestLoopPointFor (int length);

    // Shifts summed side by side.
    static constexpr int lanes = 32;

private:
    void consider (int candidate, float sum);
    // Picks the next group of shifts; false when none is left.
    bool nextGroup();
    bool advanceGroup (long long& budget);

    const float* d = nullptr;
    int guideLength = 0, searchWidth = 0, base = 0, bestShift = 0;
    float best = 0.0f;
    CorrelationScratch* scratch = nullptr;
    CorrelationScreen screen;
    bool screened = false, screenStarted = false, screenReady = false;
    int nextShift = 0;     // full search: the first shift of the next group
    int nextCandidate = 0; // screened search: the next candidate to sum

    // The group being summed: its shifts in increasing order, their running
    // sums, and how far they have got. Over h < shared all lanes advance
    // together; then each lane finishes its own overlap in turn.
    struct Group
    {
        int count = 0;
        int shifts[lanes] {};
        float sums[lanes] {};
        int shared = 0;
        int h = 0;
        int lane = 0;
        bool active = false;
    } group;
};
