#include "synth/WorkSchedule.h"

#include <algorithm>

namespace WorkSchedule
{
long long dueNow (const Job* jobs, int count, int64_t blockEnd, double capacity) noexcept
{
    // Every prefix of the jobs, by deadline, must fit into the time up to its
    // last deadline: what does not is due now.
    long long cumulative = 0, due = 0;
    for (int k = 0; k < count; ++k)
    {
        cumulative += std::max (jobs[k].work, 0LL);
        const int64_t slack = std::max<int64_t> (jobs[k].deadline - blockEnd, 0);
        const double later = capacity * (double) slack;
        if ((double) cumulative > later)
            due = std::max (due, cumulative - (long long) later);
    }
    return due;
}
}
