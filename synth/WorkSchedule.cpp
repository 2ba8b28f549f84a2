#include "synth/WorkSchedule.h"

#include <algorithm>

namespace
{
// The lowest rate at which every prefix of the jobs, by deadline, fits into
// the time from this block on up to its last deadline.
double steadyRate (const WorkSchedule::Job* jobs, int count, int64_t blockEnd, double blockLength) noexcept
{
    long long cumulative = 0;
    double rate = 0.0;
    for (int k = 0; k < count; ++k)
    {
        cumulative += std::max (jobs[k].work, 0LL);
        const int64_t slack = std::max<int64_t> (jobs[k].deadline - blockEnd, 0);
        rate = std::max (rate, (double) cumulative / ((double) slack + blockLength));
    }
    return rate;
}

// What the blocks after this one cannot carry at `laterRate` per sample:
// every prefix of the jobs must fit into the time up to its last deadline.
long long dueBeyond (const WorkSchedule::Job* jobs, int count, int64_t blockEnd, double laterRate) noexcept
{
    long long cumulative = 0, due = 0;
    for (int k = 0; k < count; ++k)
    {
        cumulative += std::max (jobs[k].work, 0LL);
        const int64_t slack = std::max<int64_t> (jobs[k].deadline - blockEnd, 0);
        const double later = laterRate * (double) slack;
        if ((double) cumulative > later)
            due = std::max (due, cumulative - (long long) later);
    }
    return due;
}
} // namespace

namespace WorkSchedule
{
long long dueNow (const Job* jobs, int count, int64_t blockStart, int64_t blockEnd, double capacity) noexcept
{
    const double blockLength = (double) std::max<int64_t> (blockEnd - blockStart, 1);
    // Beyond capacity, the steady rate meets every deadline just as well, and
    // a block then does no more than its share.
    const double rate = steadyRate (jobs, count, blockEnd, blockLength);
    if (rate > capacity)
        return (long long) (rate * blockLength) + 1;
    return dueBeyond (jobs, count, blockEnd, capacity);
}

long long dueInBusyBlock (const Job* jobs, int count, int64_t blockStart, int64_t blockEnd, double capacity) noexcept
{
    const double blockLength = (double) std::max<int64_t> (blockEnd - blockStart, 1);
    const double laterRate = 2.0 * std::max (capacity, steadyRate (jobs, count, blockEnd, blockLength));
    return dueBeyond (jobs, count, blockEnd, laterRate);
}
} // namespace WorkSchedule
