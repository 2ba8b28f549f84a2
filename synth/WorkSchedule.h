#pragma once

#include <cstdint>

// Deadline scheduling of work spread over audio blocks. Each job has an
// amount of work left and a deadline (a sample time by which it must be
// done). A block works as late as it can: it does only what cannot be left
// to later blocks if those do at most `capacity` work per sample each,
// earliest deadline first. So no block pays for a job that later blocks can
// still carry, and a job that is given up before it is due (its note no
// longer sounds) costs nothing. When more work comes in than that capacity
// carries, every block takes an equal share of it instead, at the lowest
// steady rate that still meets every deadline: the load is spread, not
// piled up at the deadlines.
namespace WorkSchedule
{
struct Job
{
    int64_t deadline = 0; // done before the block that contains this sample time renders
    long long work = 0;
};

// Work the block from `blockStart` to `blockEnd` must do; `jobs` sorted by deadline.
long long dueNow (const Job* jobs, int count, int64_t blockStart, int64_t blockEnd, double capacity) noexcept;

// The same for a block that is busy with other work: it does only what later
// blocks could not carry even at twice the rate they would work at otherwise
// (the capacity, or the steady rate of an overload). The blocks after it take
// up the rest, so a block that already pays for something else does not also
// pay its share here.
long long dueInBusyBlock (const Job* jobs, int count, int64_t blockStart, int64_t blockEnd, double capacity) noexcept;
}
