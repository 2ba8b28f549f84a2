#pragma once

#include <atomic>
#include <cstddef>

// Counts heap allocations and mutex locks made by the current thread while an
// audit is open. The counting operator new/delete, malloc family and mutex
// functions live in AudioThreadAudit.cpp, linked into the test binary alone.
namespace AudioThreadAudit
{
    struct Counts
    {
        long allocations = 0;
        long locks = 0;
    };

    void begin() noexcept;
    Counts end() noexcept;

    // RAII: counts what the enclosed code does on this thread.
    struct Scope
    {
        Scope() noexcept { begin(); }
        ~Scope() { counts = end(); }
        Counts counts;
    };

    // Whether the lock counting could be installed on this platform.
    bool countsLocks() noexcept;

    // Heap bytes currently held by the whole program, and the most held since
    // the last reset (glibc only; 0 elsewhere).
    long long liveHeapBytes() noexcept;
    long long peakHeapBytes() noexcept;
    void resetPeakHeapBytes() noexcept;
}
