#pragma once

#include "synth/LoopPointSearch.h"
#include "synth/LoopedStream.h"

#include <cstdint>
#include <vector>

// The loop-point searches in progress for the rendition cache: a few
// workers, each with room for one sound's guide and a search, sharing one
// screen transform. A search is worked a budget at a time: first its guide is
// worked out from the source, then the search runs. The transform serves one
// screen at a time, so a search about to start its screen while another's is
// under way works on that one first. Nothing allocates after reserve().
class LoopSearches
{
public:
    // Room for `workers` searches of sounds up to longestSound samples.
    void reserve (int workers, int longestSound);
    size_t reservedBytes() const noexcept;

    // A search for one sound (of `length` samples) that a rendition owns.
    struct Job
    {
        int worker = -1;      // the worker it holds, -1 for none yet
        int64_t deadline = 0; // for choosing which worker gives way
    };

    // Works on the job's search for up to `budget` multiply-adds (taken from
    // budget); returns true once its loop point is known (loopPoint()). A job
    // without a worker takes a free one, or the one whose job is due latest
    // if that is due after this one and not screening; with mustFinish, any.
    // The job must stay where it is while it holds a worker.
    bool work (Job& job, const ResampledSound& sound, long long& budget, bool mustFinish);
    int loopPoint (const Job& job) const noexcept;

    // Gives the job's worker up (its search starts again if it gets one later).
    void release (Job& job) noexcept;

    // About how many multiply-adds the job's search still needs.
    long long workLeft (const Job& job, const ResampledSound& sound) const noexcept;
    // The remaining screen work of a search that holds the transform, if a
    // search yet to start its screen would have to wait for it (else 0).
    long long screenAheadOf (const Job& job, const ResampledSound& sound) const noexcept;

private:
    struct Worker
    {
        Job* job = nullptr;
        ResampledSound sound;
        std::vector<float> guide;
        int guideDone = 0;
        bool searching = false;
        LoopPointSearch search;
    };

    int take (Job& job, bool evenFromEarlier);
    bool advance (Worker& worker, long long& budget);
    bool willNeedScreen (const Job& job, int length) const noexcept;
    Worker* screenHolder() noexcept;
    const Worker* screenHolder() const noexcept;

    CorrelationScratch screenScratch;
    std::vector<Worker> workers;
};
