#pragma once

#include "synth/SoundTransforms.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <bitset>

#include <cstdint>
#include <vector>

// The sound a voice plays for one note of one captured timbre, worked out once
// and shared by every voice that plays that note: the timbre resampled to the
// note, its loop point, and the exact sample stream that looping with a
// crossfaded seam produces. A voice builds a new play buffer at every loop
// seam; after a pass or two those buffers repeat exactly, so the stream is a
// few segments of loop length, the last of which repeats for ever.
//
// Everything lives in storage sized by prepare(): no note start allocates
// unless a note is shifted further down than prepare() planned for, or more
// distinct notes sound at once than the storage holds. Renditions no voice is
// playing stay cached for later notes and give way when room is needed: those
// of sounds no longer in force first, least recently used first. A rendition
// prepared ahead never pushes out one of the sound in force that may still
// play, nor one prepared for the same sound; it waits for room instead.
// Audio thread only, after prepare().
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
    static constexpr int maximumSegments = 8;
    // Renditions at least this long wait for their loop point (see acquire).
    static constexpr int deferredFrom = 8192;

    // arenaFloats: storage for the renditions; longestSound: the longest
    // resampled sound that a note start can build without allocating;
    // longestAhead: the longest one prepared ahead of its note.
    void prepare (size_t arenaFloats, int longestSound, int maximumRenditions = 256, int longestAhead = 0);

    // The rendition of `note` for `source`, counted as in use until release();
    // -1 when the resampled sound is empty or shorter than minimumLength.
    //
    // A long rendition that is not cached yet is not built at once: until its
    // loop point is found (see advancePending), its stream is pending, and
    // the voice plays its opening, which is the resampled sound itself, from
    // the source. The source's buffer must then stay unchanged until
    // finishPending() (the processor calls it before it captures a new sound).
    int acquire (const Source& source, int note);
    void release (int id) noexcept;

    // Builds a rendition ahead of its first note, if it is not cached yet.
    void prepareNote (const Source& source, int note);

    // From now until another sound takes over, the sound in force plays only
    // these notes (MIDI 0 ... 127): its renditions of other notes may give way
    // to notes prepared ahead of the next sound.
    void wantOfSoundInForce (const std::bitset<128>& notes);

    // Plans notes to prepare ahead of their first use, a little at a time:
    // workAhead() spends about `budget` multiply-adds of the loop search (and
    // the lighter work around it) per call and returns true once every planned
    // note is ready. The source's buffer must stay unchanged meanwhile; a plan
    // for the same generation keeps a search in progress.
    void planAhead (const Source& source, const int* notes, int count);
    bool workAhead (long long budget);
    bool isCached (uint32_t generation, int note) const noexcept;

    // Works on pending renditions, oldest first, for about `budget`
    // multiply-adds; true once none is left. Work ahead waits meanwhile (the
    // two share the loop search's transform storage).
    bool advancePending (long long budget);
    // Completes one pending rendition now (a voice about to play past the
    // earliest loop point it can have), or all of them.
    void finish (int id);
    void finishPending();

    // A stream plays segment 0, 1, ... for one loop length each; the last one
    // repeats. Every segment after the first differs from the first only in
    // its opening samples, where the crossfade of the seam lies, so only those
    // are stored: `overlaps` holds overlapLength samples per channel for each
    // segment from 1 on, the rest of every segment is the first one's.
    struct Stream
    {
        const float* first = nullptr;    // [channel][loopLength]
        const float* overlaps = nullptr; // [segment - 1][channel][overlapLength]
        int channels = 0;
        int loopLength = 0;
        int overlapLength = 0;
        int segments = 0;

        // A pending stream: its opening, up to earliestLoop, is the source
        // resampled by `ratio` (transposeRange); the rest is not known yet.
        const juce::AudioBuffer<float>* pendingSource = nullptr;
        float pendingRatio = 1.0f;
        int earliestLoop = 0;
        bool isPending() const noexcept { return pendingSource != nullptr; }

        // Sample `offset` of `segment` on `channel`, and how many follow it
        // contiguously within the segment.
        const float* at (int segment, int channel, int offset, int& contiguous) const noexcept
        {
            if (segment > 0 && offset < overlapLength)
            {
                contiguous = overlapLength - offset;
                return overlaps + ((size_t) (segment - 1) * (size_t) channels + (size_t) channel) * (size_t) overlapLength + (size_t) offset;
            }
            contiguous = loopLength - offset;
            return first + (size_t) channel * (size_t) loopLength + (size_t) offset;
        }
    };
    Stream stream (int id) const noexcept;

    // How many renditions note starts had to build themselves, and their
    // summed resampled lengths (for the bench's report).
    long long builtOnDemand = 0, lengthBuiltOnDemand = 0;

    // Bytes held after prepare (for the memory report).
    size_t reservedBytes() const noexcept;

private:
    struct Slot
    {
        bool used = false;
        uint32_t generation = 0;
        int note = 0;
        int channels = 0;
        int loopLength = 0;
        int overlapLength = 0;
        int segments = 0;
        size_t offset = 0, size = 0;        // in the arena, when heap is empty
        std::vector<float> heap;            // only when the arena had no room
        int references = 0;
        uint64_t lastUse = 0;
        bool pending = false;  // built by advancePending, from `source`
        Source source;
        int length = 0;        // of the resampled sound
        const float* data (const std::vector<float>& storage) const noexcept
        {
            return heap.empty() ? storage.data() + offset : heap.data();
        }
    };

    static constexpr int maximumChannels = 8;

    // Room to resample one sound and build its play buffers.
    struct Workspace
    {
        std::vector<float> floats;
        int channels = 0, length = 0;
        const float* sound[maximumChannels] {};
        float* play[maximumChannels] {};
        float* next[maximumChannels] {};
        float* guide = nullptr;
        LoopPointSearch search;

        bool layOut (int channelCount, int soundLength, bool mayGrow);
        static size_t floatsFor (int channelCount, int soundLength) noexcept;
        void resample (const Source& source, int note);
    };

    struct AheadJob
    {
        Source source;
        std::array<int, 64> notes {};
        int count = 0, next = 0;
        bool searching = false;
        // A note whose sound is ready but found no room: it is tried again
        // once something may have made room (see roomEvents).
        bool waitingForRoom = false;
        uint64_t waitingSince = 0; // the roomEvents count when it last found none
        int segments = 0;          // of the note's stream, once counted
        int channels = 0; // of the source that renditions need
        int note = 0;
        Workspace workspace;
    };

    static int resampledLength (const Source& source, int note) noexcept;
    static int distinctChannels (const Source& source) noexcept;
    // Stores the note the ahead job has ready, or marks it waiting for room
    // (and returns false).
    bool storeAhead (long long& budget);
    int find (uint32_t generation, int note) const noexcept;
    // length: the resampled sound's; channels: the source's distinct ones.
    int build (const Source& source, int note, int length, int channels);
    int defer (const Source& source, int note, int length, int channels);
    // A slot not in use, making one (by eviction) if every slot is; -1 if none may go.
    int freeSlot (bool forAhead);
    // segments: the stream's segment count if known (else 0: it is counted
    // and handed back). into: a pending slot to complete, or -1 for a new one.
    int store (const Source& source, int note, Workspace& work, int loopLength, bool mayAllocate, int& segments,
               int into = -1);
    bool allocate (size_t size, size_t& offset);
    void free (size_t offset, size_t size);
    bool evictLeastRecentlyUsed (bool forAhead);
    bool mayEvict (const Slot& slot, bool forAhead, bool anyGeneration) const noexcept;
    void discard (Slot& slot);

    // The loop searches' shared FFT storage: sized for the longest sound
    // prepared ahead; longer searches go without the screen.
    CorrelationScratch screenScratch;
    std::vector<float> arena;
    std::vector<std::pair<size_t, size_t>> freeRanges; // (offset, size), sorted by offset
    std::vector<Slot> slots;
    Workspace onDemand;
    AheadJob ahead;

    // Pending renditions, oldest first; the first one's work is in onDemand.
    std::vector<int> pendingQueue;
    enum class PendingStep { start, search, store };
    PendingStep pendingStep = PendingStep::start;
    uint64_t useClock = 0;
    // The generation of the latest note start: the sound in force, and the
    // notes it still plays when the processor has said so.
    uint32_t inForce = 0;
    bool anyInForce = false;
    bool inForceRestricted = false;
    std::bitset<128> inForceNotes;
    // Counts what can make room: a rendition no longer sounding, another
    // sound in force, fewer notes wanted of it.
    uint64_t roomEvents = 0;
};
