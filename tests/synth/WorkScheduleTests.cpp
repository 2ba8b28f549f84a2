#include "synth/WorkSchedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Runs a schedule block by block the way the rendition cache does, taking
// jobs in deadline order, and returns each block's work; fails if a job is
// not done before the block that contains its deadline ends.
// Blocks whose number is a multiple of `busyEvery` (when above 0) are busy.
std::vector<long long> runBlocks (std::vector<WorkSchedule::Job> jobs, int block, double capacity, int blocks, int busyEvery = 0)
{
    std::vector<long long> done;
    int64_t now = 0;
    for (int b = 0; b < blocks; ++b)
    {
        const bool busy = busyEvery > 0 && b % busyEvery == 0;
        const auto due = busy ? WorkSchedule::dueInBusyBlock : WorkSchedule::dueNow;
        long long budget = due (jobs.data(), (int) jobs.size(), now, now + block, capacity);
        done.push_back (budget);
        for (auto& job : jobs)
        {
            const long long take = std::min (budget, job.work);
            job.work -= take;
            budget -= take;
        }
        now += block;
        for (const auto& job : jobs)
        {
            if (job.deadline < now)
            {
                EXPECT_EQ (job.work, 0) << "deadline " << job.deadline << " missed in block " << b;
            }
        }
    }
    return done;
}
}

// Work that later blocks can carry at the planned rate waits; what they cannot
// is done now; nothing is left past its deadline.
TEST (WorkSchedule, WorksAsLateAsItCanAndMeetsEveryDeadline)
{
    const double capacity = 10.0; // per sample
    // Nothing to do, or a far deadline: nothing is due yet.
    EXPECT_EQ (WorkSchedule::dueNow (nullptr, 0, 0, 64, capacity), 0);
    const WorkSchedule::Job far { 100000, 6400 };
    EXPECT_EQ (WorkSchedule::dueNow (&far, 1, 0, 64, capacity), 0);
    // Due inside this block: all of it now.
    const WorkSchedule::Job now { 10, 5000 };
    EXPECT_GE (WorkSchedule::dueNow (&now, 1, 0, 64, capacity), 5000);

    // 6400 of work due at 1000: the blocks from 320 on carry it at 10 per sample.
    const auto done = runBlocks ({ { 1000, 6400 } }, 64, capacity, 20);
    for (size_t b = 0; b < done.size(); ++b)
    {
        if ((b + 1) * 64 + 640 < 1000)
        {
            EXPECT_EQ (done[b], 0) << "block " << b;
        }
        EXPECT_LE (done[b], 64 * 10 + 1) << "block " << b;
    }
}

// More work than the planned rate carries: every block takes the same steady
// share that still meets every deadline, instead of a pile at the deadlines.
TEST (WorkSchedule, SpreadsAnOverloadEvenly)
{
    const double capacity = 1.0;
    const auto done = runBlocks ({ { 640, 3200 }, { 1280, 3200 } }, 64, capacity, 20);
    // 3200 by 640 and 6400 by 1280: five per sample from the start.
    for (size_t b = 0; b < 10; ++b)
        EXPECT_NEAR ((double) done[b], 320.0, 2.0) << "block " << b;
}

// A busy block leaves its share to the blocks after it, which can carry it,
// and does only what they could not; every deadline is still met.
TEST (WorkSchedule, ABusyBlockLeavesToLaterBlocksWhatTheyCanCarry)
{
    // Due inside the busy block itself: all of it now.
    const WorkSchedule::Job dueHere { 10, 5000 };
    EXPECT_GE (WorkSchedule::dueInBusyBlock (&dueHere, 1, 0, 64, 10.0), 5000);
    // Due soon after it, more than the blocks before the deadline carry even at
    // twice the steady rate: what they cannot is done now, less than a plain share.
    const WorkSchedule::Job dueNext { 96, 5000 };
    const long long steadyShare = WorkSchedule::dueNow (&dueNext, 1, 0, 64, 10.0);
    const long long busyShare = WorkSchedule::dueInBusyBlock (&dueNext, 1, 0, 64, 10.0);
    EXPECT_GT (busyShare, 0);
    EXPECT_LT (busyShare, steadyShare);

    struct Case
    {
        const char* name;
        std::vector<WorkSchedule::Job> jobs;
        double capacity;
    };
    const Case cases[] = {
        { "within capacity", { { 1000, 6400 }, { 1900, 3000 } }, 10.0 },
        { "an overload", { { 640, 3200 }, { 1280, 3200 } }, 1.0 },
        { "a tight deadline", { { 200, 2000 }, { 1280, 6000 } }, 4.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every job is due within the 40 blocks: runBlocks checks that each is done in time.
        const auto done = runBlocks (c.jobs, 64, c.capacity, 40, 3);
        const auto plain = runBlocks (c.jobs, 64, c.capacity, 40);
        long long plainInBusy = 0, inBusy = 0;
        for (size_t b = 0; b < done.size(); b += 3)
        {
            plainInBusy += plain[b];
            inBusy += done[b];
        }
        // The busy blocks do less than half of what they would otherwise.
        EXPECT_LT (inBusy, plainInBusy / 2);
    }
}
