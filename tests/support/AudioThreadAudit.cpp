// Replaces the global allocation functions (and, with glibc, malloc and the
// pthread mutex functions) for the test binary, counting calls made while the
// calling thread has an audit open. Everything forwards to the real functions.
#include "tests/support/AudioThreadAudit.h"

#include <cstdlib>
#include <atomic>
#if defined(__GLIBC__)
 #include <dlfcn.h>
 #include <malloc.h>
 #include <pthread.h>
#endif
#include <new>

namespace
{
// Per-thread flags and counts, so an audit counts only calls made on the thread that called begin,
// whatever other threads do meanwhile.
thread_local bool auditing = false;
thread_local long allocations = 0;
thread_local long locks = 0;

inline void countAllocation() noexcept
{
    if (auditing)
        ++allocations;
}

// Shared by every thread, unlike the counts: live bytes of all blocks, and the highest live total
// since the last reset.
std::atomic<long long> heapBytes { 0 }, heapPeak { 0 };

inline void heapChanged (long long delta) noexcept
{
    // The atomic += returns this caller's new total. The loop stores it only while it beats the
    // stored peak, and a failed compare_exchange_weak reloads peak, so a peak already raised by
    // another thread ends the loop.
    const long long now = heapBytes += delta;
    long long peak = heapPeak.load();
    while (now > peak && ! heapPeak.compare_exchange_weak (peak, now)) {}
}
}

long long AudioThreadAudit::liveHeapBytes() noexcept { return heapBytes.load(); }
long long AudioThreadAudit::peakHeapBytes() noexcept { return heapPeak.load(); }
// Sets the peak to the live bytes now, so a later peakHeapBytes shows only growth after this call.
void AudioThreadAudit::resetPeakHeapBytes() noexcept { heapPeak.store (heapBytes.load()); }

namespace AudioThreadAudit
{
void begin() noexcept
{
    allocations = 0;
    locks = 0;
    auditing = true;
}

Counts end() noexcept
{
    auditing = false;
    return { allocations, locks };
}
}

#if defined(__GLIBC__)
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

// Measures with malloc_usable_size, which can exceed the size asked for; untrack measures the same
// way, so each block adds and later removes the same amount.
static void* tracked (void* p) noexcept
{
    if (p != nullptr)
        heapChanged ((long long) malloc_usable_size (p));
    return p;
}
static void untrack (void* p) noexcept
{
    if (p != nullptr)
        heapChanged (-(long long) malloc_usable_size (p));
}

void* malloc (size_t size) { countAllocation(); return tracked (__libc_malloc (size)); }
void* calloc (size_t count, size_t size) { countAllocation(); return tracked (__libc_calloc (count, size)); }
// The old block is measured before the call, since the call may release or move it.
void* realloc (void* p, size_t size) { countAllocation(); untrack (p); return tracked (__libc_realloc (p, size)); }
// Freeing a non-null pointer is counted too, so the count is of calls into the allocator rather
// than of blocks obtained.
void free (void* p) { if (p != nullptr) countAllocation(); untrack (p); __libc_free (p); }
void* memalign (size_t alignment, size_t size) { countAllocation(); return tracked (__libc_memalign (alignment, size)); }
void* aligned_alloc (size_t alignment, size_t size) { countAllocation(); return tracked (__libc_memalign (alignment, size)); }
int posix_memalign (void** result, size_t alignment, size_t size)
{
    countAllocation();
    *result = tracked (__libc_memalign (alignment, size));
    return *result != nullptr ? 0 : 12;
}

}

namespace
{
using MutexFunction = int (*) (pthread_mutex_t*);

// The C library's own mutex functions, looked up once before main().
MutexFunction realMutexLock = (MutexFunction) dlsym (RTLD_NEXT, "pthread_mutex_lock");
MutexFunction realMutexTrylock = (MutexFunction) dlsym (RTLD_NEXT, "pthread_mutex_trylock");
}

extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* m)
{
    if (auditing)
        ++locks;
    // A lock can be taken before this file's static initialisers have run, while the pointer is
    // still null, so it is looked up here in that case.
    if (realMutexLock == nullptr)
        realMutexLock = (MutexFunction) dlsym (RTLD_NEXT, "pthread_mutex_lock");
    return realMutexLock (m);
}
int pthread_mutex_trylock (pthread_mutex_t* m)
{
    if (auditing)
        ++locks;
    if (realMutexTrylock == nullptr)
        realMutexTrylock = (MutexFunction) dlsym (RTLD_NEXT, "pthread_mutex_trylock");
    return realMutexTrylock (m);
}
}

bool AudioThreadAudit::countsLocks() noexcept { return true; }
#else
bool AudioThreadAudit::countsLocks() noexcept { return false; }
#endif

void* operator new (std::size_t size)
{
    countAllocation();
    // A zero-size request asks for one byte, so a malloc that returns null for zero bytes does not
    // make new throw; with glibc this goes through the replaced malloc and is counted there as
    // well.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
