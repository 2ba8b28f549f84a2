#include "synth/WorkSchedule.h"

#include <algorithm>

namespace WorkSchedule
{
long long dueNow (const Job* jobs, int count, int64_t blockStart, int64_t blockEnd, double capacity) noexcept
{
    // Every prefix of the jobs, by deadline, must fit into the time up to its
    // last deadline: what does not fit into later blocks at `capacity` is due
    // now. The steady rate is the lowest at which every prefix fits from this
    // block on.
    long long cumulative = 0, due = 0;
    double steadyRate = 0.0;
    const double blockLength = (double) std::max<int64_t> (blockEnd - blockStart, 1);
    for (int k = 0; k < count; ++k)
    {
        cumulative += std::max (jobs[k].work, 0LL);
        const int64_t slack = std::max<int64_t> (jobs[k].deadline - blockEnd, 0);
        const double later = capacity * (double) slack;
        if ((double) cumulative > later)
            due = std::max (due, cumulative - (long long) later);
        steadyRate = std::max (steadyRate, (double) cumulative / ((double) slack + blockLength));
    }
    // Beyond capacity, the steady rate meets every deadline just as well, and
    // a block then does no more than its share.
    if (steadyRate > capacity)
        return (long long) (steadyRate * blockLength) + 1;
    return due;
}
}
