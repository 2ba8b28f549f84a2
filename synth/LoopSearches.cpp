/*
 * Hands a few workers to loop-point jobs and works each job's search a budget at a time. take()
 * gives a job a free worker, or takes one from a job due later. advance() first fills the worker's
 * guide from the source in pieces, then begins the search on it once, then runs it. All workers
 * share one CorrelationScratch, so a search about to start its screen first pushes on whichever
 * worker's screen is under way. The estimates use the same per-channel guide cost as the work.
 */
#include "synth/LoopSearches.h"

#include <algorithm>
#include <limits>

namespace
{
// Working a guide sample out costs about this many of the search's
// multiply-adds per channel.
constexpr long long guidePerChannel = 6;
}

void LoopSearches::reserve (int workerCount, int longestSound)
{
    // Sized for the widest search any reserved sound needs; a search wider than the scratch holds
    // runs unscreened.
    screenScratch.reserve (LoopPointSearch::searchWidthFor (longestSound));
    workers.clear();
    // At least one worker, even for a count of zero or less.
    workers.resize ((size_t) std::max (workerCount, 1));
    for (auto& worker : workers)
    {
        worker.guide.assign ((size_t) (std::max (longestSound, 0) / 4 + 1), 0.0f);
        worker.search.reserve (longestSound, &screenScratch);
    }
}

size_t LoopSearches::reservedBytes() const noexcept
{
    size_t bytes = screenScratch.reservedBytes();
    for (const auto& worker : workers)
        bytes += sizeof (Worker) + worker.guide.capacity() * sizeof (float) + worker.search.reservedBytes();
    return bytes;
}

LoopSearches::Worker* LoopSearches::screenHolder() noexcept
{
    // A worker whose search has begun its screen and not finished it owns the shared transform
    // storage.
    for (auto& worker : workers)
        if (worker.job != nullptr && worker.searching && worker.search.isScreening())
            return &worker;
    return nullptr;
}

const LoopSearches::Worker* LoopSearches::screenHolder() const noexcept
{
    return const_cast<LoopSearches*> (this)->screenHolder();
}

int LoopSearches::take (Job& job, bool evenFromEarlier)
{
    // A free worker, or the one on the job due last if that is due after this
    // one (its search starts again when it has a worker again), unless that
    // one is screening; a search that must end now takes one in any case.
    int chosen = -1;
    for (size_t w = 0; w < workers.size() && chosen < 0; ++w)
        if (workers[w].job == nullptr)
            chosen = (int) w;
    if (chosen < 0)
    {
        // No worker was free, so every worker has a job here. Without evenFromEarlier, only a job
        // due strictly later can give way, and a screening one never does. Example: deadlines 100,
        // 500 and 300 against this job's 200 pick the one due at 500.
        int64_t latest = evenFromEarlier ? std::numeric_limits<int64_t>::min() : job.deadline;
        for (size_t w = 0; w < workers.size(); ++w)
            if (workers[w].job->deadline > latest
                && (evenFromEarlier || ! (workers[w].searching && workers[w].search.isScreening())))
            {
                latest = workers[w].job->deadline;
                chosen = (int) w;
            }
        if (chosen < 0)
            return -1;
        // The displaced job loses its guide and search progress and starts from nothing if it gets
        // a worker again.
        release (*workers[(size_t) chosen].job);
    }
    auto& worker = workers[(size_t) chosen];
    worker.job = &job;
    // Reset so that advance() rebuilds the guide and begins the search anew for this job.
    worker.guideDone = 0;
    worker.searching = false;
    job.worker = chosen;
    return chosen;
}

void LoopSearches::release (Job& job) noexcept
{
    if (job.worker < 0)
        return;
    auto& worker = workers[(size_t) job.worker];
    worker.job = nullptr;
    worker.searching = false;
    job.worker = -1;
}

bool LoopSearches::advance (Worker& worker, long long& budget)
{
    const int guideSamples = worker.sound.length / 4;
    if (worker.guideDone < guideSamples)
    {
        // Pieces are at least 256 guide samples. Example: stereo costs 12 per sample, so a budget
        // of 1000 builds 256 samples for 3072 units. The budget ends negative, and the next round
        // returns false with progress kept.
        const long long perSample = guidePerChannel * std::max (worker.sound.channels, 1);
        while (worker.guideDone < guideSamples)
        {
            if (budget <= 0)
                return false;
            const int count
                = (int) std::min<long long> (guideSamples - worker.guideDone, std::max<long long> (256, budget / perSample));
            loopGuide (worker.sound, worker.guideDone, worker.guide.data() + worker.guideDone, count);
            worker.guideDone += count;
            budget -= count * perSample;
        }
    }
    if (! worker.searching)
    {
        // Begun only once the guide is complete and only once per holding, since beginOnGuide
        // resets the search's progress.
        worker.search.beginOnGuide (worker.guide.data(), worker.sound.length);
        worker.searching = true;
    }

    // One screen at a time: one begun for another job is finished first
    // rather than started again later.
    if (worker.search.wantsScreen())
        if (auto* holder = screenHolder(); holder != nullptr && holder != &worker)
            if (! advance (*holder, budget))
                return false;

    // The holder pushed on above has a full guide and does not want a screen, so that call goes
    // straight to its search. It recurses no further.
    return worker.search.advance (budget);
}

bool LoopSearches::work (Job& job, const ResampledSound& sound, long long& budget, bool mustFinish)
{
    // mustFinish lets the job take any worker, even one due earlier or one that is screening.
    if (job.worker < 0 && take (job, mustFinish) < 0)
        return false;
    auto& worker = workers[(size_t) job.worker];
    // The sound is set on every call, and each guide piece is built from the sound given at that
    // step.
    worker.sound = sound;
    return advance (worker, budget);
}

int LoopSearches::loopPoint (const Job& job) const noexcept
{
    // 0 for a job without a worker, including one released after its search finished.
    return job.worker >= 0 ? workers[(size_t) job.worker].search.loopPoint() : 0;
}

long long LoopSearches::workLeft (const Job& job, const ResampledSound& sound) const noexcept
{
    const long long guideSamples = sound.length / 4;
    const long long perSample = guidePerChannel * std::max (sound.channels, 1);
    // A job without a worker, or whose worker has not begun searching, is costed in full by
    // workFor. It counts as screened if its width fits the scratch.
    if (job.worker < 0)
        return guideSamples * perSample + LoopPointSearch::workFor (sound.length, screenScratch.longestWidth());
    const auto& worker = workers[(size_t) job.worker];
    return (guideSamples - worker.guideDone) * perSample
        + (worker.searching ? worker.search.workLeft() : LoopPointSearch::workFor (sound.length, screenScratch.longestWidth()));
}

bool LoopSearches::willNeedScreen (const Job& job, int length) const noexcept
{
    // A begun search knows whether its screen is still to start. Otherwise the width test matches
    // the one beginOnGuide makes.
    if (job.worker >= 0 && workers[(size_t) job.worker].searching)
        return workers[(size_t) job.worker].search.wantsScreen();
    const int width = LoopPointSearch::searchWidthFor (length);
    return width >= CorrelationScreen::narrowestWorthScreening && width <= screenScratch.longestWidth();
}

long long LoopSearches::screenAheadOf (const Job& job, const ResampledSound& sound) const noexcept
{
    const auto* holder = screenHolder();
    // Nothing to wait for when no screen is under way, when this job holds it, or when this job
    // will not screen.
    if (holder == nullptr || holder->job == &job || ! willNeedScreen (job, sound.length))
        return 0;
    return holder->search.workLeft();
}
