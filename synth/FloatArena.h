#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// A block of floats reserved once, handed out in ranges: first fit, and freed
// ranges merge with their neighbours. Nothing allocates after reserve().
class FloatArena
{
public:
    // Reserves `floats` and room to track up to `ranges` separate free ranges.
    void reserve (size_t floats, size_t ranges);

    // Hands out `size` floats at `offset`; false when no free range is long enough.
    bool allocate (size_t size, size_t& offset);
    void free (size_t offset, size_t size);

    float* at (size_t offset) noexcept { return storage.data() + offset; }
    const float* at (size_t offset) const noexcept { return storage.data() + offset; }
    size_t capacity() const noexcept { return storage.size(); }
    size_t reservedBytes() const noexcept;

private:
    std::vector<float> storage;
    std::vector<std::pair<size_t, size_t>> freeRanges; // (offset, size), sorted by offset
};
