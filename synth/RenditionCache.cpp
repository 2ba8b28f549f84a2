#include "synth/RenditionCache.h"
#include "synth/SoundTransforms.h"

#include <algorithm>
#include <cstring>

void RenditionCache::prepare (size_t arenaFloats, int longestSound, int maximumRenditions)
{
    arena.assign (arenaFloats, 0.0f);
    freeRanges.clear();
    freeRanges.reserve ((size_t) maximumRenditions + 2);
    if (arenaFloats > 0)
        freeRanges.push_back ({ 0, arenaFloats });
    slots.clear();
    slots.resize ((size_t) maximumRenditions);
    // Two channels of the resampled sound and of two play buffers, and the
    // loop search's guide.
    scratch.assign ((size_t) 7 * (size_t) std::max (longestSound, minimumLength), 0.0f);
    useClock = 0;
}

size_t RenditionCache::reservedBytes() const noexcept
{
    return (arena.capacity() + scratch.capacity()) * sizeof (float)
         + slots.capacity() * sizeof (Slot) + freeRanges.capacity() * sizeof (freeRanges[0]);
}

int RenditionCache::find (uint32_t generation, int note) const noexcept
{
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].used && slots[i].generation == generation && slots[i].note == note)
            return (int) i;
    return -1;
}

bool RenditionCache::isCached (uint32_t generation, int note) const noexcept
{
    return find (generation, note) >= 0;
}

int RenditionCache::acquire (const Source& source, int note)
{
    int id = find (source.generation, note);
    if (id < 0)
        id = build (source, note);
    if (id >= 0)
    {
        auto& slot = slots[(size_t) id];
        ++slot.references;
        slot.lastUse = ++useClock;
    }
    return id;
}

void RenditionCache::release (int id) noexcept
{
    if (id >= 0 && id < (int) slots.size() && slots[(size_t) id].references > 0)
        --slots[(size_t) id].references;
}

void RenditionCache::prepareNote (const Source& source, int note)
{
    if (find (source.generation, note) < 0)
        if (const int id = build (source, note); id >= 0)
            slots[(size_t) id].lastUse = ++useClock;
}

RenditionCache::Stream RenditionCache::stream (int id) const noexcept
{
    if (id < 0 || id >= (int) slots.size() || ! slots[(size_t) id].used)
        return {};
    const auto& slot = slots[(size_t) id];
    const float* first = slot.data (arena);
    return { first, first + (size_t) slot.channels * (size_t) slot.loopLength,
             slot.channels, slot.loopLength, slot.overlapLength, slot.segments };
}

int RenditionCache::build (const Source& source, int note)
{
    if (source.buffer == nullptr || source.rootNote < 0)
        return -1;
    const int channels = source.buffer->getNumChannels();
    const int sourceLength = source.buffer->getNumSamples();
    const int semitones = note - source.rootNote;
    const int length = channels > 0 ? transposedLength (sourceLength, source.rootNote, semitones) : 0;
    if (length < minimumLength)
        return -1;

    // A free slot, making one if every slot is taken.
    auto freeSlot = std::find_if (slots.begin(), slots.end(), [] (const Slot& s) { return ! s.used; });
    while (freeSlot == slots.end())
    {
        if (! evictLeastRecentlyUsed())
            return -1; // every slot sounds at once: the note stays silent
        freeSlot = std::find_if (slots.begin(), slots.end(), [] (const Slot& s) { return ! s.used; });
    }

    // The resampled sound T and two play buffers, channel after channel.
    const size_t plane = (size_t) channels * (size_t) length;
    if (scratch.size() < 3 * plane + (size_t) length)
        scratch.resize (3 * plane + (size_t) length); // only for a shift further down than prepared for
    float* sound = scratch.data();
    float* play = sound + plane;
    float* next = play + plane;

    const float ratio = transpositionRatio (semitones);
    const float* soundPointers[8];
    float* playPointers[8];
    float* nextPointers[8];
    const int pointerChannels = std::min (channels, 8);
    for (int c = 0; c < pointerChannels; ++c)
    {
        transposeChannel (source.buffer->getReadPointer (c), sourceLength, ratio, sound + (size_t) c * (size_t) length, length);
        soundPointers[c] = sound + (size_t) c * (size_t) length;
        playPointers[c] = play + (size_t) c * (size_t) length;
        nextPointers[c] = next + (size_t) c * (size_t) length;
    }
    const int usedChannels = pointerChannels;
    const int loopLength = findLoopPoint (soundPointers, usedChannels, length, next + plane);
    if (loopLength <= 0)
        return -1;

    // The first pass plays the resampled sound itself; every seam then builds
    // the next play buffer from the current one, until two are identical and
    // the stream repeats. A first run only counts the segments, so that the
    // storage can be taken at its exact size; a second one writes them.
    auto runSeams = [&] (auto&& onSegment) {
        for (int c = 0; c < usedChannels; ++c)
            std::memcpy (playPointers[c], soundPointers[c], sizeof (float) * (size_t) length);
        onSegment (0, playPointers);
        int count = 1;
        while (count < maximumSegments)
        {
            const int seamLength = buildLoopSeam (playPointers, length, loopLength, soundPointers, length, usedChannels, nextPointers);
            jassert (seamLength == length);
            juce::ignoreUnused (seamLength);
            bool repeats = true;
            for (int c = 0; c < usedChannels && repeats; ++c)
                repeats = std::memcmp (nextPointers[c], playPointers[c], sizeof (float) * (size_t) length) == 0;
            if (repeats)
                break;
            onSegment (count++, nextPointers);
            std::swap (playPointers, nextPointers);
        }
        jassert (count < maximumSegments);
        return count;
    };
    const int segments = runSeams ([] (int, float* const*) {});

    // A seam crossfades the first length - loopLength samples of the new play
    // buffer and copies the rest from the resampled sound: so within one loop
    // length, later segments differ from the first only there.
    const int overlapLength = std::min (length - loopLength, loopLength);

    Slot& slot = *freeSlot;
    slot.heap.clear();
    const size_t firstFloats = (size_t) usedChannels * (size_t) loopLength;
    const size_t overlapFloats = (size_t) usedChannels * (size_t) overlapLength;
    const size_t used = firstFloats + overlapFloats * (size_t) (segments - 1);
    size_t offset = 0;
    bool inArena = allocate (used, offset);
    while (! inArena && evictLeastRecentlyUsed())
        inArena = allocate (used, offset);
    if (! inArena)
        slot.heap.resize (used); // every rendition in the arena is sounding

    float* out = inArena ? arena.data() + offset : slot.heap.data();
    runSeams ([&] (int segment, float* const* from) {
        for (int c = 0; c < usedChannels; ++c)
        {
            if (segment == 0)
                std::memcpy (out + (size_t) c * (size_t) loopLength, from[c], sizeof (float) * (size_t) loopLength);
            else
            {
                std::memcpy (out + firstFloats + ((size_t) (segment - 1) * (size_t) usedChannels + (size_t) c) * (size_t) overlapLength,
                             from[c], sizeof (float) * (size_t) overlapLength);
                // What is not stored must be the first segment's.
                jassert (std::memcmp (from[c] + overlapLength, out + (size_t) c * (size_t) loopLength + overlapLength,
                                      sizeof (float) * (size_t) (loopLength - overlapLength)) == 0);
            }
        }
    });

    slot.used = true;
    slot.generation = source.generation;
    slot.note = note;
    slot.channels = usedChannels;
    slot.loopLength = loopLength;
    slot.overlapLength = overlapLength;
    slot.segments = segments;
    slot.offset = offset;
    slot.size = inArena ? used : 0;
    slot.references = 0;
    slot.lastUse = ++useClock;
    return (int) (freeSlot - slots.begin());
}

bool RenditionCache::allocate (size_t size, size_t& offset)
{
    for (auto it = freeRanges.begin(); it != freeRanges.end(); ++it)
    {
        if (it->second < size)
            continue;
        offset = it->first;
        it->first += size;
        it->second -= size;
        if (it->second == 0)
            freeRanges.erase (it);
        return true;
    }
    return false;
}

void RenditionCache::free (size_t offset, size_t size)
{
    if (size == 0)
        return;
    auto it = std::lower_bound (freeRanges.begin(), freeRanges.end(), std::make_pair (offset, size_t { 0 }));
    it = freeRanges.insert (it, { offset, size });
    // Merge with the following and the preceding range where they touch.
    if (auto following = it + 1; following != freeRanges.end() && it->first + it->second == following->first)
    {
        it->second += following->second;
        freeRanges.erase (following);
    }
    if (it != freeRanges.begin())
        if (auto preceding = it - 1; preceding->first + preceding->second == it->first)
        {
            preceding->second += it->second;
            freeRanges.erase (it);
        }
}

void RenditionCache::discard (Slot& slot)
{
    if (slot.heap.empty())
        free (slot.offset, slot.size);
    slot.heap = {};
    slot.used = false;
    slot.references = 0;
}

bool RenditionCache::evictLeastRecentlyUsed()
{
    Slot* oldest = nullptr;
    for (auto& slot : slots)
        if (slot.used && slot.references == 0 && (oldest == nullptr || slot.lastUse < oldest->lastUse))
            oldest = &slot;
    if (oldest == nullptr)
        return false;
    discard (*oldest);
    return true;
}
