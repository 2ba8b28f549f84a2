/*
 * Keeps one float block as a list of free ranges sorted by offset. reserve() zeroes the storage
 * and frees all of it as one range. allocate() carves from the front of the first range long
 * enough. free() inserts a range in offset order and merges it with neighbours it touches.
 */
#include "synth/FloatArena.h"

#include <algorithm>

void FloatArena::reserve (size_t floats, size_t ranges)
{
    storage.assign (floats, 0.0f);
    freeRanges.clear();
    // Two extra slots leave room for free(), which inserts a range before merging it away.
    freeRanges.reserve (ranges + 2);
    if (floats > 0)
        freeRanges.push_back ({ 0, floats });
}

size_t FloatArena::reservedBytes() const noexcept
{
    return storage.capacity() * sizeof (float) + freeRanges.capacity() * sizeof (freeRanges[0]);
}

bool FloatArena::allocate (size_t size, size_t& offset)
{
    for (auto it = freeRanges.begin(); it != freeRanges.end(); ++it)
    {
        if (it->second < size)
            continue;
        // First fit from the front: taking 3 from (10, 5) gives offset 10 and leaves (13, 2).
        offset = it->first;
        it->first += size;
        it->second -= size;
        if (it->second == 0)
            freeRanges.erase (it);
        return true;
    }
    return false;
}

void FloatArena::free (size_t offset, size_t size)
{
    if (size == 0)
        return;
    // Pairing the offset with size 0 finds the first range starting at or after it, so the insert
    // keeps the order.
    auto it = std::lower_bound (freeRanges.begin(), freeRanges.end(), std::make_pair (offset, size_t { 0 }));
    it = freeRanges.insert (it, { offset, size });
    // Merge with the following and the preceding range where they touch.
    if (auto following = it + 1; following != freeRanges.end() && it->first + it->second == following->first)
    {
        it->second += following->second;
        freeRanges.erase (following);
    }
    // `it` stays valid after the erase above, which only removed a range behind it.
    if (it != freeRanges.begin())
        if (auto preceding = it - 1; preceding->first + preceding->second == it->first)
        {
            preceding->second += it->second;
            freeRanges.erase (it);
        }
}
