#include "synth/RenditionCache.h"
#include "synth/SoundTransforms.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

void RenditionCache::prepare (size_t arenaFloats, int longestSound, int maximumRenditions, int longestAhead)
{
    arena.assign (arenaFloats, 0.0f);
    freeRanges.clear();
    freeRanges.reserve ((size_t) maximumRenditions + 2);
    if (arenaFloats > 0)
        freeRanges.push_back ({ 0, arenaFloats });
    slots.clear();
    slots.resize ((size_t) maximumRenditions);
    pendingQueue.clear();
    pendingQueue.reserve ((size_t) maximumRenditions);
    pendingStep = PendingStep::start;
    // Two channels of the resampled sound and of two play buffers, and the
    // loop search's guide.
    onDemand.floats.assign ((size_t) 7 * (size_t) std::max (longestSound, minimumLength), 0.0f);
    ahead.workspace.floats.assign (longestAhead > 0 ? (size_t) 7 * (size_t) longestAhead : 0, 0.0f);
    screenScratch.reserve (LoopPointSearch::searchWidthFor (longestAhead > 0 ? longestAhead : longestSound));
    onDemand.search.reserve (longestSound, &screenScratch);
    ahead.workspace.search.reserve (longestAhead, &screenScratch);
    ahead.count = ahead.next = 0;
    ahead.searching = ahead.waitingForRoom = false;
    ahead.segments = 0;
    useClock = 0;
    inForce = 0;
    anyInForce = false;
    inForceRestricted = false;
    roomEvents = 0;
}

size_t RenditionCache::reservedBytes() const noexcept
{
    return (arena.capacity() + onDemand.floats.capacity() + ahead.workspace.floats.capacity()) * sizeof (float)
         + screenScratch.reservedBytes() + onDemand.search.reservedBytes() + ahead.workspace.search.reservedBytes()
         + slots.capacity() * sizeof (Slot) + freeRanges.capacity() * sizeof (freeRanges[0])
         + pendingQueue.capacity() * sizeof (int);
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
    if (! anyInForce || inForce != source.generation)
    {
        inForceRestricted = false;
        ++roomEvents;
    }
    inForce = source.generation;
    anyInForce = true;
    int id = find (source.generation, note);
    if (id < 0)
    {
        // A long sound's loop search and seams would cost a block more than
        // it can spare: the voice starts on its opening, and the rest follows.
        const int length = resampledLength (source, note);
        const int channels = std::min (distinctChannels (source), maximumChannels);
        const bool fits = Workspace::floatsFor (channels, length) <= onDemand.floats.size();
        id = length >= deferredFrom && fits && pendingQueue.size() < pendingQueue.capacity()
               ? defer (source, note, length, channels)
               : build (source, note, length, channels);
    }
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
        if (--slots[(size_t) id].references == 0)
            ++roomEvents;
}

void RenditionCache::prepareNote (const Source& source, int note)
{
    if (find (source.generation, note) < 0)
        if (const int id = build (source, note, resampledLength (source, note), distinctChannels (source)); id >= 0)
            slots[(size_t) id].lastUse = ++useClock;
}

RenditionCache::Stream RenditionCache::stream (int id) const noexcept
{
    if (id < 0 || id >= (int) slots.size() || ! slots[(size_t) id].used)
        return {};
    const auto& slot = slots[(size_t) id];
    if (slot.pending)
    {
        Stream pending;
        pending.channels = slot.channels;
        pending.pendingSource = slot.source.buffer;
        pending.pendingRatio = transpositionRatio (slot.note - slot.source.rootNote);
        pending.earliestLoop = LoopPointSearch::earliestLoopPointFor (slot.length);
        return pending;
    }
    const float* first = slot.data (arena);
    return { first, first + (size_t) slot.channels * (size_t) slot.loopLength,
             slot.channels, slot.loopLength, slot.overlapLength, slot.segments };
}

int RenditionCache::resampledLength (const Source& source, int note) noexcept
{
    if (source.buffer == nullptr || source.rootNote < 0 || source.buffer->getNumChannels() <= 0)
        return 0;
    return transposedLength (source.buffer->getNumSamples(), source.rootNote, note - source.rootNote);
}

int RenditionCache::distinctChannels (const Source& source) noexcept
{
    // A mono signal on a stereo track gives a timbre whose channels are the
    // same samples: every channel of its renditions would be too, so one is
    // kept and played on all of them. (Up to 1e30, so that the loop search's
    // channel average of equal values is that value exactly.)
    if (source.buffer == nullptr || source.buffer->getNumChannels() <= 0)
        return 0;
    const auto& buffer = *source.buffer;
    const int channels = buffer.getNumChannels();
    const int samples = buffer.getNumSamples();
    const float* first = buffer.getReadPointer (0);
    for (int t = 0; t < samples; ++t)
        if (! (std::abs (first[t]) <= 1.0e30f))
            return channels;
    for (int c = 1; c < channels; ++c)
        if (std::memcmp (buffer.getReadPointer (c), first, sizeof (float) * (size_t) samples) != 0)
            return channels;
    return 1;
}

size_t RenditionCache::Workspace::floatsFor (int channelCount, int soundLength) noexcept
{
    const size_t plane = (size_t) std::min (channelCount, maximumChannels) * (size_t) soundLength;
    return 3 * plane + (size_t) soundLength / 4 + 1;
}

bool RenditionCache::Workspace::layOut (int channelCount, int soundLength, bool mayGrow)
{
    channels = std::min (channelCount, maximumChannels);
    length = soundLength;
    const size_t plane = (size_t) channels * (size_t) length;
    const size_t needed = floatsFor (channels, length);
    if (floats.size() < needed)
    {
        if (! mayGrow)
            return false;
        floats.resize (needed); // only for a shift further down than planned for
    }
    for (int c = 0; c < channels; ++c)
    {
        float* channel = floats.data() + (size_t) c * (size_t) length;
        sound[c] = channel;
        play[c] = channel + plane;
        next[c] = channel + 2 * plane;
    }
    guide = floats.data() + 3 * plane;
    return true;
}

void RenditionCache::Workspace::resample (const Source& source, int note)
{
    const int sourceLength = source.buffer->getNumSamples();
    const float ratio = transpositionRatio (note - source.rootNote);
    for (int c = 0; c < channels; ++c)
        transposeChannel (source.buffer->getReadPointer (c), sourceLength, ratio,
                          floats.data() + (size_t) c * (size_t) length, length);
}

int RenditionCache::defer (const Source& source, int note, int length, int channels)
{
    const int id = freeSlot (false);
    if (id < 0)
        return -1; // every slot sounds at once
    Slot& slot = slots[(size_t) id];
    slot.heap = {};
    slot.used = true;
    slot.pending = true;
    slot.source = source;
    slot.generation = source.generation;
    slot.note = note;
    slot.channels = channels;
    slot.length = length;
    slot.loopLength = slot.overlapLength = slot.segments = 0;
    slot.offset = slot.size = 0;
    slot.references = 0;
    slot.lastUse = ++useClock;
    ++builtOnDemand;
    lengthBuiltOnDemand += length;
    pendingQueue.push_back (id);
    return id;
}

int RenditionCache::freeSlot (bool forAhead)
{
    for (;;)
    {
        for (size_t i = 0; i < slots.size(); ++i)
            if (! slots[i].used)
                return (int) i;
        if (! evictLeastRecentlyUsed (forAhead))
            return -1;
    }
}

bool RenditionCache::advancePending (long long budget)
{
    while (! pendingQueue.empty())
    {
        if (budget <= 0)
            return false;
        const int id = pendingQueue.front();
        Slot& slot = slots[(size_t) id];
        switch (pendingStep)
        {
            case PendingStep::start:
                onDemand.layOut (slot.channels, slot.length, false); // room was checked when it was deferred
                onDemand.resample (slot.source, slot.note);
                onDemand.search.begin (onDemand.sound, onDemand.channels, onDemand.length, onDemand.guide);
                budget -= 8LL * slot.channels * slot.length;
                pendingStep = PendingStep::search;
                break;
            case PendingStep::search:
                if (! onDemand.search.advance (budget))
                    return false;
                pendingStep = PendingStep::store;
                break;
            case PendingStep::store:
            {
                budget -= 8LL * slot.channels * slot.length;
                int segments = 0;
                if (store (slot.source, slot.note, onDemand, onDemand.search.loopPoint(), true, segments, id) < 0)
                {
                    slot.pending = false; // no loop point: nothing to play beyond the opening
                    discard (slot);
                }
                pendingQueue.erase (pendingQueue.begin());
                pendingStep = PendingStep::start;
                break;
            }
        }
    }
    return true;
}

void RenditionCache::finish (int id)
{
    // Pending work is done oldest first: an unlimited budget completes them all.
    if (id >= 0 && id < (int) slots.size() && slots[(size_t) id].pending)
        advancePending (std::numeric_limits<long long>::max());
}

void RenditionCache::finishPending()
{
    advancePending (std::numeric_limits<long long>::max());
}

int RenditionCache::build (const Source& source, int note, int length, int channels)
{
    if (length < minimumLength)
        return -1;
    // The workspace is the pending work's: that work starts again later.
    pendingStep = PendingStep::start;
    if (! onDemand.layOut (channels, length, true))
        return -1;
    onDemand.resample (source, note);
    ++builtOnDemand;
    lengthBuiltOnDemand += length;
    onDemand.search.begin (onDemand.sound, onDemand.channels, length, onDemand.guide);
    long long unlimited = std::numeric_limits<long long>::max();
    onDemand.search.advance (unlimited);
    const int loopLength = onDemand.search.loopPoint();
    int segments = 0;
    return store (source, note, onDemand, loopLength, true, segments);
}

void RenditionCache::planAhead (const Source& source, const int* notes, int count)
{
    // The same generation is the same sound, wherever its buffer lives: a
    // search in progress for it goes on.
    if (ahead.source.generation != source.generation)
        ahead.searching = ahead.waitingForRoom = false;
    ahead.source = source;
    ahead.channels = distinctChannels (source);
    ahead.count = std::min (count, (int) ahead.notes.size());
    std::copy (notes, notes + ahead.count, ahead.notes.begin());
    ahead.next = 0;
}

void RenditionCache::wantOfSoundInForce (const std::bitset<128>& notes)
{
    inForceRestricted = true;
    inForceNotes = notes;
    ++roomEvents;
}

bool RenditionCache::workAhead (long long budget)
{
    if (! pendingQueue.empty())
        return false; // notes already sounding come first
    if (ahead.waitingForRoom)
    {
        if (roomEvents == ahead.waitingSince)
            return false; // nothing can have made room yet
        ahead.waitingForRoom = false;
        if (! storeAhead (budget))
            return false;
    }

    while (budget > 0)
    {
        if (! ahead.searching)
        {
            // The next planned note that still needs its sound.
            int note = -1;
            while (ahead.next < ahead.count && note < 0)
            {
                const int candidate = ahead.notes[(size_t) ahead.next++];
                const int length = resampledLength (ahead.source, candidate);
                if (length >= minimumLength && ! isCached (ahead.source.generation, candidate)
                    && ahead.workspace.layOut (ahead.channels, length, false))
                    note = candidate;
            }
            if (note < 0)
                return true; // everything planned is ready (or left to its first note)

            ahead.note = note;
            ahead.segments = 0;
            ahead.workspace.resample (ahead.source, note);
            ahead.workspace.search.begin (ahead.workspace.sound, ahead.workspace.channels, ahead.workspace.length, ahead.workspace.guide);
            ahead.searching = true;
            // Resampling costs about eight multiply-adds' time per sample.
            budget -= 8LL * ahead.workspace.channels * ahead.workspace.length;
        }

        if (! ahead.workspace.search.advance (budget))
            return false;

        ahead.searching = false;
        if (! storeAhead (budget))
            return false;
    }
    return false;
}

bool RenditionCache::storeAhead (long long& budget)
{
    if (isCached (ahead.source.generation, ahead.note))
        return true;
    // Counting the stream's segments is most of the work; a note that waits
    // for room keeps its count, so trying again costs little.
    if (ahead.segments == 0)
        budget -= 4LL * ahead.workspace.channels * ahead.workspace.length;
    if (store (ahead.source, ahead.note, ahead.workspace, ahead.workspace.search.loopPoint(), false, ahead.segments) >= 0)
        return true;
    ahead.waitingForRoom = true;
    ahead.waitingSince = roomEvents;
    return false;
}

int RenditionCache::store (const Source& source, int note, Workspace& work, int loopLength, bool mayAllocate, int& knownSegments,
                           int into)
{
    const int length = work.length;
    const int usedChannels = work.channels;
    if (loopLength <= 0)
        return -1;

    // A free slot, making one if every slot is taken (a pending one has its own).
    const bool forAhead = ! mayAllocate;
    const int id = into >= 0 ? into : freeSlot (forAhead);
    if (id < 0)
        return -1; // every slot sounds at once (or, ahead, is wanted): no room

    const float* const* soundPointers = work.sound;
    float* playPointers[maximumChannels];
    float* nextPointers[maximumChannels];
    std::copy (work.play, work.play + usedChannels, playPointers);
    std::copy (work.next, work.next + usedChannels, nextPointers);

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
    if (knownSegments <= 0)
        knownSegments = runSeams ([] (int, float* const*) {});
    const int segments = knownSegments;

    // A seam crossfades the first length - loopLength samples of the new play
    // buffer and copies the rest from the resampled sound: so within one loop
    // length, later segments differ from the first only there.
    const int overlapLength = std::min (length - loopLength, loopLength);

    Slot& slot = slots[(size_t) id];
    slot.heap.clear();
    const size_t firstFloats = (size_t) usedChannels * (size_t) loopLength;
    const size_t overlapFloats = (size_t) usedChannels * (size_t) overlapLength;
    const size_t used = firstFloats + overlapFloats * (size_t) (segments - 1);
    size_t offset = 0;
    bool inArena = allocate (used, offset);
    while (! inArena && evictLeastRecentlyUsed (forAhead))
        inArena = allocate (used, offset);
    if (! inArena)
    {
        if (! mayAllocate)
            return -1; // a note prepared ahead waits for room instead
        slot.heap.resize (used); // every rendition in the arena is sounding
    }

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
    if (into < 0)
        slot.references = 0; // a pending slot keeps the voices playing it
    slot.pending = false;
    slot.lastUse = ++useClock;
    return id;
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

bool RenditionCache::mayEvict (const Slot& slot, bool forAhead, bool anyGeneration) const noexcept
{
    if (! slot.used || slot.references > 0 || slot.pending)
        return false;
    const bool playsInForce = anyInForce && slot.generation == inForce
                           && (! inForceRestricted || (slot.note >= 0 && slot.note < 128 && inForceNotes[(size_t) slot.note]));
    const bool wanted = playsInForce || (ahead.count > 0 && slot.generation == ahead.source.generation);
    return ! wanted || (anyGeneration && ! forAhead);
}

bool RenditionCache::evictLeastRecentlyUsed (bool forAhead)
{
    // Sounds no longer wanted first; a note start may then take any rendition
    // that is not sounding, a note prepared ahead may not.
    for (bool anyGeneration : { false, true })
    {
        Slot* oldest = nullptr;
        for (auto& slot : slots)
            if (mayEvict (slot, forAhead, anyGeneration) && (oldest == nullptr || slot.lastUse < oldest->lastUse))
                oldest = &slot;
        if (oldest != nullptr)
        {
            discard (*oldest);
            return true;
        }
    }
    return false;
}
