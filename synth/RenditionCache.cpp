#include "synth/RenditionCache.h"
#include "synth/SoundTransforms.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
// What the work costs, in the loop search's multiply-adds (about a quarter
// of a nanosecond each).
constexpr long long guidePerChannel = 6;  // per guide sample and channel
constexpr long long storePlain = 7;       // per stored float resampled
constexpr long long storeCrossfaded = 16; // per stored float of an overlap
constexpr double multiplyAddsPerSecond = 4.0e9;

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
    screenScratch.reserve (LoopPointSearch::searchWidthFor (limits.longestSound));
    slots.clear();
    slots.resize ((size_t) renditionCount);
    longestGuide = std::max (limits.longestSound, minimumLength) / 4 + 1;
    workers.clear();
    workers.resize ((size_t) std::max (limits.workers, 1));
    for (auto& worker : workers)
    {
        worker.guide.assign ((size_t) longestGuide, 0.0f);
        worker.search.reserve (limits.longestSound, &screenScratch);
    }
    jobOrder.clear();
    jobOrder.reserve ((size_t) renditionCount);
    schedule.assign ((size_t) renditionCount, {});
    capacity = plannedShare * multiplyAddsPerSecond / std::max (limits.sampleRate, 1.0);
    now = 0;
    useClock = 0;
    inForce = 0;
    anyInForce = false;
}

size_t RenditionCache::reservedBytes() const noexcept
{
    size_t bytes = arena.reservedBytes() + copies.reservedBytes() + screenScratch.reservedBytes()
                 + slots.capacity() * sizeof (Slot) + jobOrder.capacity() * sizeof (int)
                 + schedule.capacity() * sizeof (WorkSchedule::Job);
    for (const auto& worker : workers)
        bytes += sizeof (Worker) + worker.guide.capacity() * sizeof (float) + worker.search.reservedBytes();
    return bytes;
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
        slot.deadline = never;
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
            buildAtOnce (id, *source.buffer);
        }
    }

    Slot& slot = slots[(size_t) id];
    ++slot.references;
    slot.lastUse = ++useClock;
    if (slot.state == State::searching)
        slot.deadline = std::min (slot.deadline, now + LoopPointSearch::earliestLoopPointFor (slot.length));
    return id;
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

RenditionCache::Stream RenditionCache::stream (int id) const noexcept
{
    if (id < 0 || id >= (int) slots.size() || ! slots[(size_t) id].used)
        return {};
    const auto& slot = slots[(size_t) id];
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
        return s;
    }
    s.sound = slot.sound();
    s.shape = slot.shape;
    s.earliestLoop = LoopPointSearch::earliestLoopPointFor (slot.length);
    return s;
}

int RenditionCache::freeSlot()
{
    for (size_t i = 0; i < slots.size(); ++i)
        if (! slots[i].used)
            return (int) i;
    return evictLeastRecentlyUsed (0) ? freeSlot() : -1;
}

void RenditionCache::discard (Slot& slot)
{
    if (slot.worker >= 0)
        freeWorker (slot.worker);
    if (slot.heap.empty() && slot.size > 0)
        arena.free (slot.offset, slot.size);
    copies.release (slot.copy);
    slot.heap = {};
    slot.used = false;
    slot.references = 0;
    slot.copy = -1;
    slot.size = 0;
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

int64_t RenditionCache::storeDeadline (const Slot& slot) const noexcept
{
    // Storing spares the voices working the stream out; it is due about when
    // they have played the opening once more.
    const int64_t searched = slot.deadline == never ? now : slot.deadline;
    return searched + LoopPointSearch::earliestLoopPointFor (slot.length);
}

long long RenditionCache::workLeft (const Slot& slot) const noexcept
{
    const long long channels = slot.channels;
    auto storeWork = [&] (long long floatsLeft) { return floatsLeft * storeCrossfaded; };
    if (slot.state == State::searching)
    {
        const long long guideSamples = slot.length / 4;
        long long left = storeWork ((long long) slot.length * channels * 6 / 5);
        if (slot.worker >= 0)
        {
            const auto& worker = workers[(size_t) slot.worker];
            left += (guideSamples - worker.guideDone) * channels * guidePerChannel;
            left += worker.searching ? worker.search.workLeft()
                                     : LoopPointSearch::workFor (slot.length, screenScratch.longestWidth());
        }
        else
        {
            left += guideSamples * channels * guidePerChannel + LoopPointSearch::workFor (slot.length, screenScratch.longestWidth());
        }
        return left;
    }
    if (slot.state == State::computed && slot.size > 0)
        return storeWork ((long long) (slot.size - slot.storedFloats));
    return 0;
}

int RenditionCache::screenHolder() const noexcept
{
    for (const auto& worker : workers)
        if (worker.slot >= 0 && worker.searching && worker.search.isScreening())
            return worker.slot;
    return -1;
}

bool RenditionCache::willNeedScreen (const Slot& slot) const noexcept
{
    if (slot.state != State::searching)
        return false;
    if (slot.worker >= 0 && workers[(size_t) slot.worker].searching)
        return workers[(size_t) slot.worker].search.wantsScreen();
    const int width = LoopPointSearch::searchWidthFor (slot.length);
    return width >= CorrelationScreen::narrowestWorthScreening && width <= screenScratch.longestWidth();
}

int RenditionCache::takeWorker (int id, bool evenFromEarlier)
{
    // A free worker, or the one on the rendition due last if that is due
    // after this one (its search starts again when it has a worker again),
    // unless that one is screening; a search that must end now takes one in
    // any case.
    int chosen = -1;
    for (size_t w = 0; w < workers.size(); ++w)
        if (workers[w].slot < 0)
        {
            chosen = (int) w;
            break;
        }
    if (chosen < 0)
    {
        int64_t latest = evenFromEarlier ? std::numeric_limits<int64_t>::min() : slots[(size_t) id].deadline;
        for (size_t w = 0; w < workers.size(); ++w)
            if (slots[(size_t) workers[w].slot].deadline > latest
                && (evenFromEarlier || ! (workers[w].searching && workers[w].search.isScreening())))
            {
                latest = slots[(size_t) workers[w].slot].deadline;
                chosen = (int) w;
            }
        if (chosen < 0)
            return -1;
        freeWorker (chosen);
    }
    auto& worker = workers[(size_t) chosen];
    worker.slot = id;
    worker.guideDone = 0;
    worker.searching = false;
    slots[(size_t) id].worker = chosen;
    return chosen;
}

void RenditionCache::freeWorker (int w)
{
    auto& worker = workers[(size_t) w];
    if (worker.slot >= 0)
        slots[(size_t) worker.slot].worker = -1;
    worker.slot = -1;
    worker.searching = false;
}

bool RenditionCache::workOnSearch (int id, long long& budget)
{
    Slot& slot = slots[(size_t) id];
    if (slot.worker < 0 && takeWorker (id, budget == unlimited) < 0)
        return false;
    auto& worker = workers[(size_t) slot.worker];

    const int guideSamples = slot.length / 4;
    if (worker.guideDone < guideSamples)
    {
        const auto sound = slot.sound();
        const long long perSample = guidePerChannel * std::max (slot.channels, 1);
        while (worker.guideDone < guideSamples)
        {
            if (budget <= 0)
                return false;
            const int count = (int) std::min<long long> (guideSamples - worker.guideDone, std::max<long long> (256, budget / perSample + 1));
            loopGuide (sound, worker.guideDone, worker.guide.data() + worker.guideDone, count);
            worker.guideDone += count;
            budget -= count * perSample;
        }
    }
    if (! worker.searching)
    {
        worker.search.beginOnGuide (worker.guide.data(), slot.length);
        worker.searching = true;
    }

    // The transform storage serves one screen at a time: one begun for
    // another rendition is finished first rather than started again later.
    if (worker.search.wantsScreen())
        for (auto& other : workers)
            if (&other != &worker && other.searching && other.search.isScreening())
                if (! workOnSearch (other.slot, budget))
                    return false;

    if (! worker.search.advance (budget))
        return false;

    ++counters.searched;
    slot.shape = loopShapeFor (slot.length, worker.search.loopPoint());
    freeWorker (slot.worker);
    slot.state = State::computed;
    startStore (slot);
    return true;
}

void RenditionCache::startStore (Slot& slot)
{
    // Segment 0 in full, then each later segment's overlap.
    const auto& shape = slot.shape;
    const size_t needed = (size_t) slot.channels * ((size_t) shape.loopLength
                                                    + (size_t) (shape.segments - 1) * (size_t) shape.overlapLength);
    size_t offset = 0;
    bool placed = arena.allocate (needed, offset);
    while (! placed && evictLeastRecentlyUsed (needed))
        placed = arena.allocate (needed, offset);
    if (! placed)
        return; // voices go on working it out
    slot.offset = offset;
    slot.size = needed;
    slot.storedFloats = 0;
    slot.deadline = storeDeadline (slot);
}

bool RenditionCache::workOnStore (Slot& slot, long long& budget)
{
    const auto sound = slot.sound();
    const auto& shape = slot.shape;
    float* out = slot.heap.empty() ? arena.at (slot.offset) : slot.heap.data();
    const size_t firstFloats = (size_t) slot.channels * (size_t) shape.loopLength;
    while (slot.storedFloats < slot.size)
    {
        if (budget <= 0)
            return false;
        const size_t p = slot.storedFloats;
        int count = 0;
        if (p < firstFloats)
        {
            const int c = (int) (p / (size_t) shape.loopLength);
            const int offset = (int) (p % (size_t) shape.loopLength);
            count = (int) std::min<long long> (shape.loopLength - offset, std::max<long long> (256, budget / storePlain + 1));
            transposeRange (slot.source[c], slot.sourceLength, slot.ratio, offset, out + p, count);
            budget -= count * storePlain;
        }
        else
        {
            const size_t q = p - firstFloats;
            const size_t segmentFloats = (size_t) slot.channels * (size_t) shape.overlapLength;
            const int segment = 1 + (int) (q / segmentFloats);
            const int c = (int) ((q % segmentFloats) / (size_t) shape.overlapLength);
            const int offset = (int) (q % (size_t) shape.overlapLength);
            count = (int) std::min<long long> (shape.overlapLength - offset, std::max<long long> (256, budget / storeCrossfaded + 1));
            loopedSamples (sound, c, shape, segment, offset, out + p, count);
            budget -= count * storeCrossfaded;
        }
        slot.storedFloats += (size_t) count;
    }
    // The stream no longer needs its timbre.
    slot.state = State::stored;
    ++counters.stored;
    copies.release (slot.copy);
    slot.copy = -1;
    return true;
}

bool RenditionCache::work (int id, long long& budget)
{
    Slot& slot = slots[(size_t) id];
    if (slot.state == State::searching && ! workOnSearch (id, budget))
        return false;
    if (slot.state == State::computed && slot.size > 0)
        return workOnStore (slot, budget);
    return true;
}

void RenditionCache::advance (int numSamples)
{
    const int64_t blockEnd = now + std::max (numSamples, 0);

    // Renditions with work left, by deadline.
    jobOrder.clear();
    for (size_t i = 0; i < slots.size(); ++i)
    {
        const auto& slot = slots[i];
        if (slot.used && (slot.state == State::searching || (slot.state == State::computed && slot.size > 0)))
            jobOrder.push_back ((int) i);
    }
    std::sort (jobOrder.begin(), jobOrder.end(), [this] (int a, int b) {
        return slots[(size_t) a].deadline < slots[(size_t) b].deadline;
    });
    // The transform storage serves one screen at a time: a rendition that
    // will need it while another's screen is under way has that screen to
    // wait for (or to push on), so its work counts the screen's rest too.
    const int holder = screenHolder();
    bool holderCounted = holder < 0;
    for (size_t k = 0; k < jobOrder.size(); ++k)
    {
        const auto& slot = slots[(size_t) jobOrder[k]];
        schedule[k] = { slot.deadline, workLeft (slot) };
        if (! holderCounted && jobOrder[k] != holder && willNeedScreen (slot))
        {
            schedule[k].work += workers[(size_t) slots[(size_t) holder].worker].search.workLeft();
            holderCounted = true;
        }
        if (jobOrder[k] == holder)
            holderCounted = true;
    }

    long long budget = WorkSchedule::dueNow (schedule.data(), (int) jobOrder.size(), now, blockEnd, capacity);
    for (int id : jobOrder)
    {
        if (budget <= 0)
            break;
        work (id, budget);
    }

    // What a voice reaches in this block is found now, whatever the estimates said.
    for (int id : jobOrder)
        if (slots[(size_t) id].used && slots[(size_t) id].state == State::searching && slots[(size_t) id].deadline < blockEnd)
        {
            long long all = unlimited;
            workOnSearch (id, all);
        }
    now = blockEnd;
}

void RenditionCache::finish (int id)
{
    if (id < 0 || id >= (int) slots.size() || ! slots[(size_t) id].used || slots[(size_t) id].state != State::searching)
        return;
    ++counters.late;
    long long all = unlimited;
    workOnSearch (id, all);
}

void RenditionCache::buildAtOnce (int id, const juce::AudioBuffer<float>& buffer)
{
    ++counters.builtAtOnce;
    Slot& slot = slots[(size_t) id];
    long long all = unlimited;
    workOnSearch (id, all);
    if (slot.size == 0)
    {
        // No room in the arena: this stream has nowhere else to live.
        const auto& shape = slot.shape;
        slot.heap.resize ((size_t) slot.channels * ((size_t) shape.loopLength
                                                    + (size_t) (shape.segments - 1) * (size_t) shape.overlapLength));
        slot.size = slot.heap.size();
        slot.storedFloats = 0;
    }
    juce::ignoreUnused (buffer);
    all = unlimited;
    workOnStore (slot, all);
}
