#pragma once

#include "synth/FourierStages.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The loop-point search compares the head of a guide with the same guide
// delayed, for every shift, through a float sum whose exact rounding decides
// which shift wins. Computing every sum that way is quadratic in the sound's
// length. The screen below finds the few shifts that could win instead: an FFT
// cross-correlation in double precision gives every sum almost exactly, and a
// strict bound on how far the float sum can lie from it rules out every shift
// whose best possible mean product is below some other shift's worst possible
// one. Only the shifts left over need their float sum; among them the first
// maximum is the first maximum of all.

// Storage for the FFT, shared by the screens of one owner (they all run on one
// thread). A screen whose storage another screen used in between starts its
// FFT again, so the owner works on one screen at a time.
class CorrelationScratch
{
public:
    // Allocates room for screens of searches up to longestWidth shifts.
    void reserve (int longestWidth);
    int longestWidth() const noexcept { return widthLimit; }
    size_t reservedBytes() const noexcept;

private:
    friend class CorrelationScreen;
    // The transform being worked on, real and imaginary parts apart so that
    // the butterflies run on whole vectors.
    std::vector<double> real, imaginary;
    // The butterflies' factors e^(-i pi j / h) at [h + j] for j < h: the same
    // for every transform size, and contiguous within a stage.
    std::vector<double> twiddleReal, twiddleImaginary;
    int largestSize = 0, widthLimit = 0;
    uint64_t user = 0, lastTicket = 0;
};

class CorrelationScreen
{
public:
    // Allocates room for the candidates of searches up to longestWidth shifts.
    void reserve (int longestWidth);
    size_t reservedBytes() const noexcept;

    // Shift i pairs head[h] with delayed[i + h] for h < width - i, i < width.
    // Both arrays must stay unchanged until the screen is done. Returns false,
    // leaving nothing to do, when the screen cannot be used for these values:
    // no scratch, too wide for the storage, too narrow to be worth it, or
    // values that are not finite or so large that a float sum could overflow.
    bool begin (CorrelationScratch* scratch, const float* head, const float* delayed, int width);

    // Works until about `budget` multiply-adds' worth of work is spent (taking
    // it from budget); true once the candidates are known. The work is taken
    // in pieces of a few thousand multiply-adds, so a small budget makes a
    // little progress every call.
    bool advance (long long& budget);

    // About how many multiply-adds the screen still needs.
    long long workLeft() const noexcept;
    // Whether begin() was called and the candidates are not known yet.
    bool inProgress() const noexcept { return phase != Phase::done; }

    // The shifts that could hold the first maximum, in increasing order.
    const int* candidates() const noexcept { return candidateList.data(); }
    int candidateCount() const noexcept { return count; }

    // Searches narrower than this are cheaper to run in full.
    static constexpr int narrowestWorthScreening = 512;

private:
    // The transforms run their stages over pairs far apart as whole passes,
    // and those over pairs within a block small enough to stay in the
    // processor's nearest cache one block at a time, all of them at once.
    enum class Phase
    {
        pack,
        forwardStages,
        forwardBlocks,
        combine,
        inverseBlocks,
        inverseStages,
        totals,
        energies,
        bounds,
        collect,
        done
    };

    // Each step works on items [from, to) of its phase.
    void pack (int from, int to);
    long long costOfStep (Phase step) const noexcept;
    // Whether the whole pass at stage `index` takes two stages.
    bool twoStagesAt (int index) const noexcept;
    FourierStages::Arrays arrays() const noexcept;
    void combine (int from, int to);
    void totals (int from, int to);
    void energies (int from, int to);
    void bounds (int from, int to);
    void collect (int from, int to);
    int itemsIn (Phase step) const noexcept;

    CorrelationScratch* scratch = nullptr;
    const float* a = nullptr;
    const float* b = nullptr;
    int width = 0, size = 0, stages = 0, stageIndex = 0;
    int blockSize = 0, blockStages = 0; // the stages run block by block
    int blockPasses = 0;                // and the passes they take on a block
    uint64_t ticket = 0;
    Phase phase = Phase::done;
    int position = 0; // items of the phase done
    double headTotal = 0.0, delayedTotal = 0.0, headEnergy = 0.0, delayedEnergy = 0.0, margin = 0.0;
    double lowestWinner = 0.0;
    std::vector<int> candidateList;
    int count = 0;
};
