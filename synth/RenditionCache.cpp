#include "synth/RenditionCache.h"
#include "synth/SoundTransforms.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr double multiplyAddsPerSecond = 4.0e9; // the work's unit: about a quarter of a nanosecond
constexpr long long storeCostPerFloat = 16;     // at most, for the estimates

// The share of a core the blocks plan to spend on the work; a block does
// more only where an estimate fell short or a voice needs a loop point early.
constexpr double plannedShare = 0.04;

constexpr int64_t never = std::numeric_limits<int64_t>::max();
constexpr long long unlimited = std::numeric_limits<long long>::max();
}

void RenditionCache::prepare (const Limits& limits)
{
    const int renditionCount = std::max (limits.renditions, 1);
    arena.reserve (limits.arenaFloats, (size_t) renditionCount);
    copies.reserve (limits.sourceCopies, limits.sourceChannels, limits.sourceSamples);
    copiedAhead = -1;
    searches.reserve (limits.workers, std::max (limits.longestSound, minimumLength));
    slots.clear();
    slots.resize ((size_t) renditionCount);
    summaries.assign ((size_t) renditionCount, {});
    jobOrder.clear();
    jobOrder.reserve ((size_t) renditionCount);
    schedule.assign ((size_t) renditionCount, {});
    capacity = plannedShare * multiplyAddsPerSecond / std::max (limits.sampleRate, 1.0);
    now = 0;
    useClock = 0;
    inForce = 0;
    anyInForce = false;
    mayHaveWork = false;
}

size_t RenditionCache::reservedBytes() const noexcept
{
    return arena.reservedBytes() + copies.reservedBytes() + searches.reservedBytes() + slots.capacity() * sizeof (Slot)
        + summaries.capacity() * sizeof (Summary) + jobOrder.capacity() * sizeof (int)
        + schedule.capacity() * sizeof (WorkSchedule::Job);
}

void RenditionCache::summarise (const Slot& slot) noexcept
{
    auto& summary = summaries[(size_t) (&slot - slots.data())];
    summary.generation = slot.generation;
    summary.note = slot.note;
    summary.used = slot.used;
    summary.hasWork = slot.used && (slot.state == State::searching || slot.storing());
}

int RenditionCache::find (uint32_t generation, int note) const noexcept
{
    for (size_t i = 0; i < summaries.size(); ++i)
        if (summaries[i].used && summaries[i].generation == generation && summaries[i].note == note)
            return (int) i;
    return -1;
}

bool RenditionCache::isCached (uint32_t generation, int note) const noexcept
{
    return find (generation, note) >= 0;
}

int RenditionCache::acquire (const Source& source, int note)
{
    if (source.buffer == nullptr || source.rootNote < 0 || source.buffer->getNumChannels() <= 0)
        return -1;
    inForce = source.generation;
    anyInForce = true;

    int id = find (source.generation, note);
    if (id < 0)
    {
        const int length = transposedLength (source.buffer->getNumSamples(), source.rootNote, note - source.rootNote);
        if (length < minimumLength)
            return -1;
        id = freeSlot();
        if (id < 0)
            return -1; // every rendition sounds at once

        Slot& slot = slots[(size_t) id];
        slot = {};
        slot.used = true;
        slot.generation = source.generation;
        slot.note = note;
        slot.length = length;
        slot.ratio = transpositionRatio (note - source.rootNote);
        slot.copy = copies.acquire (*source.buffer, source.generation);
        slot.state = State::searching;
        slot.search.deadline = never;
        mayHaveWork = true;
        ++counters.notes;
        if (slot.copy >= 0)
        {
            slot.channels = copies.channelCount (slot.copy);
            slot.sourceLength = copies.length (slot.copy);
            std::copy (copies.channels (slot.copy), copies.channels (slot.copy) + slot.channels, slot.source);
        }
        else
        {
            // A timbre the copies cannot hold may change once this call
            // returns: its rendition is made now.
            slot.channels = std::min (SourceCopies::distinctChannels (*source.buffer), maximumChannels);
            slot.sourceLength = source.buffer->getNumSamples();
            for (int c = 0; c < slot.channels; ++c)
                slot.source[c] = source.buffer->getReadPointer (c);
            buildAtOnce (slot);
        }
        refreshView (slot);
    }

    Slot& slot = slots[(size_t) id];
    ++slot.references;
    slot.lastUse = ++useClock;
    if (slot.state == State::searching)
        slot.search.deadline = std::min (slot.search.deadline, now + LoopPointSearch::earliestLoopPointFor (slot.length));
    return id;
}

void RenditionCache::copyAhead (const Source& source)
{
    copies.release (copiedAhead);
    copiedAhead = -1;
    if (source.buffer != nullptr && source.buffer->getNumChannels() > 0)
        copiedAhead = copies.acquire (*source.buffer, source.generation);
}

void RenditionCache::release (int id) noexcept
{
    if (id < 0 || id >= (int) slots.size() || slots[(size_t) id].references <= 0)
        return;
    Slot& slot = slots[(size_t) id];
    if (--slot.references > 0)
        return;
    // A loop point no voice will reach is not worth finding; a stream not
    // stored cannot be kept for later notes.
    if (slot.state == State::searching)
    {
        ++counters.givenUp;
        discard (slot);
    }
    else if (slot.state == State::computed && slot.size == 0)
    {
        discard (slot);
    }
}

const RenditionCache::Stream& RenditionCache::stream (int id) const noexcept
{
    static const Stream none;
    if (id < 0 || id >= (int) slots.size() || ! slots[(size_t) id].used)
        return none;
    return slots[(size_t) id].view;
}

void RenditionCache::refreshView (Slot& slot) noexcept
{
    Stream s;
    s.channels = slot.channels;
    if (slot.state == State::stored)
    {
        const float* first = slot.data (arena);
        s.first = first;
        s.overlaps = first + (size_t) slot.channels * (size_t) slot.shape.loopLength;
        s.loopLength = slot.shape.loopLength;
        s.overlapLength = slot.shape.overlapLength;
        s.segments = slot.shape.segments;
    }
    else
    {
        s.sound = slot.sound();
        s.shape = slot.shape;
        s.earliestLoop = LoopPointSearch::earliestLoopPointFor (slot.length);
    }
    slot.view = s;
    summarise (slot);
}

int RenditionCache::freeSlot()
{
    for (size_t i = 0; i < summaries.size(); ++i)
        if (! summaries[i].used)
            return (int) i;
    return evictLeastRecentlyUsed (0) ? freeSlot() : -1;
}

void RenditionCache::discard (Slot& slot)
{
    searches.release (slot.search);
    if (slot.heap.empty() && slot.size > 0)
        arena.free (slot.offset, slot.size);
    copies.release (slot.copy);
    slot.heap = {};
    slot.view = {};
    slot.used = false;
    slot.references = 0;
    slot.copy = -1;
    slot.size = 0;
    summarise (slot);
}

bool RenditionCache::mayEvict (const Slot& slot, bool anyGeneration) const noexcept
{
    // Only what no voice plays; the sound in force only when nothing else may go.
    if (! slot.used || slot.references > 0 || slot.state == State::searching)
        return false;
    const bool inForceSound = anyInForce && slot.generation == inForce;
    return anyGeneration || ! inForceSound;
}

bool RenditionCache::evictLeastRecentlyUsed (size_t needed)
{
    // needed > 0: only what frees arena room counts.
    for (bool anyGeneration : { false, true })
    {
        Slot* oldest = nullptr;
        for (auto& slot : slots)
            if (mayEvict (slot, anyGeneration) && (needed == 0 || slot.size > 0)
                && (oldest == nullptr || slot.lastUse < oldest->lastUse))
                oldest = &slot;
        if (oldest != nullptr)
        {
            discard (*oldest);
            return true;
        }
    }
    return false;
}

long long RenditionCache::workLeft (const Slot& slot) const noexcept
{
    if (slot.state == State::searching)
        return searches.workLeft (slot.search, slot.sound())
            + (long long) slot.length * slot.channels * 6 / 5 * storeCostPerFloat;
    if (slot.storing())
        return (long long) (slot.size - slot.storedFloats) * storeCostPerFloat;
    return 0;
}

void RenditionCache::startStore (Slot& slot)
{
    const size_t needed = storedStreamFloats (slot.shape, slot.channels);
    size_t offset = 0;
    bool placed = arena.allocate (needed, offset);
    while (! placed && evictLeastRecentlyUsed (needed))
        placed = arena.allocate (needed, offset);
    if (! placed)
        return; // voices go on working it out
    slot.offset = offset;
    slot.size = needed;
    slot.storedFloats = 0;
    summarise (slot);
    // Storing spares the voices working the stream out; it is due about when
    // they have played the opening once more.
    slot.search.deadline += LoopPointSearch::earliestLoopPointFor (slot.length);
}

bool RenditionCache::work (Slot& slot, long long& budget, bool mustFinish)
{
    if (slot.state == State::searching)
    {
        if (! searches.work (slot.search, slot.sound(), budget, mustFinish))
            return false;
        ++counters.searched;
        slot.shape = loopShapeFor (slot.length, searches.loopPoint (slot.search));
        searches.release (slot.search);
        slot.state = State::computed;
        refreshView (slot);
        if (slot.search.deadline == never)
            slot.search.deadline = now;
        startStore (slot);
        if (mustFinish)
            return true; // the store can wait for the blocks' work
    }
    if (! slot.storing())
        return true;
    slot.storedFloats = writeStoredStream (slot.sound(), slot.shape, slot.data (arena), slot.storedFloats, budget);
    if (slot.storedFloats < slot.size)
        return false;
    // The stream no longer needs its timbre.
    slot.state = State::stored;
    refreshView (slot);
    ++counters.stored;
    copies.release (slot.copy);
    slot.copy = -1;
    return true;
}

void RenditionCache::advance (int numSamples, bool blockIsBusy)
{
    const int64_t blockEnd = now + std::max (numSamples, 0);
    // Work comes only with a note's new rendition: most blocks have none.
    if (! mayHaveWork)
    {
        now = blockEnd;
        return;
    }

    // Renditions with work left, by deadline.
    jobOrder.clear();
    for (size_t i = 0; i < summaries.size(); ++i)
        if (summaries[i].hasWork)
            jobOrder.push_back ((int) i);
    std::sort (jobOrder.begin(), jobOrder.end(),
               [this] (int a, int b) { return slots[(size_t) a].deadline() < slots[(size_t) b].deadline(); });

    // The transform storage serves one screen at a time: a rendition that
    // will need it while another's screen is under way has that screen to
    // wait for (or to push on), so the first such one counts the screen's
    // rest too.
    bool screenCounted = false;
    for (size_t k = 0; k < jobOrder.size(); ++k)
    {
        const auto& slot = slots[(size_t) jobOrder[k]];
        schedule[k] = { slot.deadline(), workLeft (slot) };
        if (! screenCounted && slot.state == State::searching)
            if (const long long ahead = searches.screenAheadOf (slot.search, slot.sound()); ahead > 0)
            {
                schedule[k].work += ahead;
                screenCounted = true;
            }
    }

    mayHaveWork = ! jobOrder.empty();
    const auto due = blockIsBusy ? WorkSchedule::dueInBusyBlock : WorkSchedule::dueNow;
    long long budget = due (schedule.data(), (int) jobOrder.size(), now, blockEnd, capacity);
    for (int id : jobOrder)
    {
        if (budget <= 0)
            break;
        // (A store may have made room by giving up a rendition further on.)
        if (slots[(size_t) id].used)
            work (slots[(size_t) id], budget);
    }

    // What a voice reaches in this block is found now, whatever the estimates said.
    for (int id : jobOrder)
    {
        auto& slot = slots[(size_t) id];
        if (slot.used && slot.state == State::searching && slot.deadline() < blockEnd)
        {
            long long all = unlimited;
            work (slot, all, true);
        }
    }
    now = blockEnd;
}

void RenditionCache::finish (int id)
{
    if (id < 0 || id >= (int) slots.size() || ! slots[(size_t) id].used || slots[(size_t) id].state != State::searching)
        return;
    ++counters.late;
    long long all = unlimited;
    work (slots[(size_t) id], all, true);
}

void RenditionCache::buildAtOnce (Slot& slot)
{
    ++counters.builtAtOnce;
    long long all = unlimited;
    work (slot, all, true);
    if (slot.size == 0)
    {
        // No room in the arena: this stream has nowhere else to live.
        slot.heap.resize (storedStreamFloats (slot.shape, slot.channels));
        slot.size = slot.heap.size();
        slot.storedFloats = 0;
        summarise (slot);
    }
    all = unlimited;
    work (slot, all);
}
