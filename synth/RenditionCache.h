#pragma once

#include "synth/FloatArena.h"
#include "synth/LoopSearches.h"
#include "synth/LoopedStream.h"
#include "synth/SourceCopies.h"
#include "synth/WorkSchedule.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

// The sound a voice plays for one note of one captured timbre, shared by
// every voice that plays that note: the timbre resampled to the note, looped
// at its loop point with a crossfaded seam (see LoopedStream.h).
//
// A note starts at once, on the opening of its sound, which is the resampled
// timbre itself: the loop point is needed only when a voice reaches it, at
// 40 % of the sound or later. The search for it is worked on a little in
// every block (advance), as late as it can be while every rendition's loop
// point is still found before a voice needs it, at a bounded share of a core;
// a rendition no voice plays any more is given up. Once found, the looped
// stream is stored, so that voices read it instead of working it out; until
// then, or when there is no room to store it, the voices work it out from
// the timbre, which the cache keeps a copy of (the owner may capture a new
// one meanwhile).
//
// Stored renditions no voice plays stay for later notes and give way when
// room is needed, those of sounds no longer in force first, least recently
// used first. Everything lives in storage sized by prepare(): after it,
// nothing allocates, except for a timbre the copies cannot hold, whose
// renditions are built at once. Audio thread only, after prepare().
class RenditionCache
{
public:
    // A captured sound: the buffer, the note at which it sounds untransposed,
    // and a number that changes whenever the buffer's content does.
    struct Source
    {
        const juce::AudioBuffer<float>* buffer = nullptr;
        int rootNote = -1;
        uint32_t generation = 0;
    };

    // Sounds shorter than this after resampling are looped by the voice itself.
    static constexpr int minimumLength = 8;

    struct Limits
    {
        size_t arenaFloats = 1 << 20; // room for stored renditions
        int longestSound = 3072 * 16; // the longest sound whose search is screened
        int renditions = 256;         // renditions known at once
        int sourceCopies = 16;        // timbres copied at once
        int sourceChannels = 2, sourceSamples = 3072;
        int workers = 2; // searches in progress at once
        double sampleRate = 44100.0;
    };
    void prepare (const Limits& limits);

    // The rendition of `note` for `source`, counted as in use until release();
    // -1 when the resampled sound is shorter than minimumLength (or every
    // rendition is in use). The source's buffer is read now only.
    int acquire (const Source& source, int note);
    void release (int id) noexcept;

    // A sound about to come in force (the next cut, made ahead): the cache's
    // copy of it is made now, in a block with little else to do, where the
    // first note to play it would have made it (several microseconds for the
    // data of a cut). The copy is held until the next call; one without a
    // buffer only lets the held copy go. The sound must not change from now
    // on, and its generation must be the one its notes will come with.
    void copyAhead (const Source& source);

    // Once per block, before the voices render its numSamples: the work due
    // (see WorkSchedule), then the clock moves on by the block. A busy block
    // (one that already pays for other work) does only what later blocks
    // cannot carry.
    void advance (int numSamples, bool blockIsBusy = false);
    // Finds the loop point of one rendition now (a voice is about to play past
    // the earliest one it can have).
    void finish (int id);

    bool isCached (uint32_t generation, int note) const noexcept;

    // What a voice reads. Stored: segment 0 ... segments - 1 for one loop
    // length each, the last repeating; a segment after the first differs from
    // the first only in its first overlapLength samples, which are stored for
    // each segment from 1 on. Otherwise the voice works the samples out from
    // `sound` with `shape` (loopedSamples); while the loop point is still being
    // found (isPending), only the opening up to earliestLoop is known.
    struct Stream
    {
        const float* first = nullptr;    // [channel][loopLength]
        const float* overlaps = nullptr; // [segment - 1][channel][overlapLength]
        int channels = 0;
        int loopLength = 0;
        int overlapLength = 0;
        int segments = 0;

        ResampledSound sound;
        LoopShape shape;
        int earliestLoop = 0;

        bool isStored() const noexcept { return first != nullptr; }
        bool isPending() const noexcept { return first == nullptr && sound.source != nullptr && shape.loopLength == 0; }

        // Sample `offset` of `segment` on `channel` of a stored stream, and
        // how many follow it contiguously within the segment.
        const float* at (int segment, int channel, int offset, int& contiguous) const noexcept
        {
            if (segment > 0 && offset < overlapLength)
            {
                contiguous = overlapLength - offset;
                return overlaps + ((size_t) (segment - 1) * (size_t) channels + (size_t) channel) * (size_t) overlapLength
                    + (size_t) offset;
            }
            contiguous = loopLength - offset;
            return first + (size_t) channel * (size_t) loopLength + (size_t) offset;
        }
    };
    // The voices ask for it every block: it is kept up to date in the slot as
    // the rendition changes state, not made anew at each call.
    const Stream& stream (int id) const noexcept;

    // What happened, for the benches and tests.
    struct Counters
    {
        long long notes = 0;    // renditions made for notes
        long long searched = 0; // loop points found
        long long stored = 0;   // streams stored
        long long givenUp = 0;  // renditions no voice played any more before their loop point was found
        long long late = 0;     // loop points a voice needed before the blocks' work had found them
        long long builtAtOnce = 0;
    } counters;

    // Bytes held after prepare (for the memory report).
    size_t reservedBytes() const noexcept;

private:
    static constexpr int maximumChannels = SourceCopies::maximumChannels;
    enum class State
    {
        searching,
        computed,
        stored
    };

    struct Slot
    {
        bool used = false;
        uint32_t generation = 0;
        int note = 0;
        int channels = 0; // kept
        int length = 0;   // of the resampled sound
        float ratio = 1.0f;
        int copy = -1; // the source copy it reads, while it needs one
        const float* source[maximumChannels] {};
        int sourceLength = 0;
        State state = State::searching;
        LoopShape shape;
        size_t offset = 0, size = 0; // in the arena, when stored there
        std::vector<float> heap;     // only for a timbre built at once with the arena full
        int references = 0;
        uint64_t lastUse = 0;
        // The search's deadline is the sample time a voice reaches the
        // earliest loop point; once found, the store's.
        LoopSearches::Job search;
        size_t storedFloats = 0; // progress of the store; size when complete

        Stream view; // what stream() gives, refreshed at every change of state

        ResampledSound sound() const noexcept { return { source, channels, sourceLength, ratio, length }; }
        float* data (FloatArena& arena) noexcept { return heap.empty() ? arena.at (offset) : heap.data(); }
        const float* data (const FloatArena& arena) const noexcept { return heap.empty() ? arena.at (offset) : heap.data(); }
        bool storing() const noexcept { return state == State::computed && size > 0; }
        int64_t deadline() const noexcept { return search.deadline; }
    };

    // What the scans at every note start and every block read of a slot,
    // packed together (a slot itself is a few hundred bytes): kept so by
    // summarise() wherever the slot's use, state or storage changes.
    struct Summary
    {
        uint32_t generation = 0;
        int note = 0;
        bool used = false;
        bool hasWork = false; // its search, or its store, is still to be done
    };
    void summarise (const Slot& slot) noexcept;

    int find (uint32_t generation, int note) const noexcept;
    int freeSlot();
    void discard (Slot& slot);
    bool evictLeastRecentlyUsed (size_t needed);
    bool mayEvict (const Slot& slot, bool anyGeneration) const noexcept;

    // The work on one rendition, up to `budget` (taken from it): its search,
    // then its store. Returns true when nothing is left.
    bool work (Slot& slot, long long& budget, bool mustFinish = false);
    void startStore (Slot& slot);
    long long workLeft (const Slot& slot) const noexcept;
    void buildAtOnce (Slot& slot);
    void refreshView (Slot& slot) noexcept;

    FloatArena arena;
    SourceCopies copies;
    LoopSearches searches;
    std::vector<Slot> slots;
    std::vector<Summary> summaries; // one for each slot
    std::vector<int> jobOrder;      // renditions with work left, by deadline
    std::vector<WorkSchedule::Job> schedule;
    double capacity = 0.0; // work per sample that later blocks may do
    int64_t now = 0;       // the sample time of the block being prepared
    uint64_t useClock = 0;
    int copiedAhead = -1; // the copy copyAhead holds, -1 for none
    uint32_t inForce = 0; // the generation of the latest note start
    bool anyInForce = false;
    bool mayHaveWork = false; // false once a block found no work left
};
