#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

// Timbre capture: the voices' source sound is cut from the cycle's recorded
// input where the pitch analysis first saw one note held with full confidence.
//
// The analysis adds one (note, confidence) entry per 1024-sample window. The
// first stable run is the first stretch of at least six consecutive entries with
// confidence 5 and one note; with a its first index, the sound is the three
// windows of recording starting at S = (a + 1) x 1024, peak-normalised, and its
// note is entry a + 2's note.
//
// All functions write into caller-provided storage; none allocates.

constexpr int analysisWindowSamples = 1024;
constexpr int timbreSamples = 3 * analysisWindowSamples;
constexpr int stableRunEntries = 6;
constexpr int fullConfidence = 5;
constexpr float timbreViewGain = 0.09f;

// Start index of the first stable run in the paired histories, or -1.
int findStableRun (const int* notes, const int* confidences, int n);

// First recording sample of the sound cut for a run starting at `runStart`.
int64_t timbreStartSample (int runStart);

// Copies recording samples S ... S + 3071 of every channel into `timbre`
// (numChannels channels of timbreSamples) and normalises them. A null recording
// channel reads as silence. Returns false, leaving `timbre` untouched, when
// S + 3072 exceeds `recordingLength`.
bool extractTimbre (const float* const* recording, int numChannels, int64_t recordingLength, int runStart, float* const* timbre);

// Scales all channels by 1 / peak, the peak being the largest absolute sample
// over all channels; a silent sound (peak 0) is left unchanged.
void normaliseTimbre (float* const* channels, int numChannels, int numSamples);

// The display copy: `timbre` faded in over its first L / 10 samples (gain 0,
// 1/F, 2/F, ...) and out over its last L / 10 (gain 1, 1 - 1/F, ...), the ramp
// gains stepped by adding or subtracting 1/F in single precision, then scaled by
// timbreViewGain. `view` may be `timbre` itself (the copy is then made in place).
void makeTimbreView (const float* const* timbre, int numChannels, int numSamples, float* const* view);

// Records a cycle's input for the timbre capture in bounded memory.
//
// The straightforward way keeps the whole cycle (steps x step length + 4096
// samples per channel), which at the slowest tempi runs into gigabytes and past
// the int range. The capture only ever needs the three windows after the start
// of the first stable run, so this recorder follows the history as the analysis
// appends it and keeps only what may still be needed:
//
// - Positions count recorded samples from the start of the cycle, in 64 bits,
//   and recording stops at the nominal capture length L, exactly as a buffer of
//   L samples would fill up. Channels the input does not have stay silent.
// - A stable run's start is settled as soon as its sixth entry is known (later
//   entries cannot change the first qualifying run). Until then the run can only
//   start at the beginning of the still open stretch of equal full-confidence
//   entries, or at the next entry if the last one broke the stretch; samples
//   before (that index + 1) x 1024 can never be cut. A ring of the most recent
//   samples covers everything from there to the write position; once the run is
//   known its 3072 samples are copied out of the ring and the rest are recorded
//   straight into place.
//
// Index alignment. The cut is placed by history index alone: S = (a + 1) x 1024
// with a counted in the histories as they stand when the capture runs. In a play
// cycle entry i is made of recording samples 1024 i ... 1024 i + 1023. In a
// delay cycle the first entry is the window that started the clock; it ended e
// samples into the recording (1 <= e <= that block's length), so original entry
// i covered 1024 (i - 1) + e ... 1024 i + e - 1. That first entry is removed at
// the end of the delay cycle, before the capture, so final index f is original
// entry f + 1, covering 1024 f + e ... 1024 (f + 1) + e - 1, and S still counts
// from the final index. beginCycle is told whether the first entry will be
// removed (true exactly when the cycle is a delay cycle); the recorder then
// ignores the first entry it is told and numbers the others as they will stand.
//
// Ring size. Each entry is to be told no later than in the block after the one
// in which its window completed (telling them right after the analysis of the
// block, before recording it, is the natural order). The open stretch has at
// most five entries, so the earliest sample that may still be cut lies less than
// 5 x 1024 + e + one block behind the write position; with e and the block at
// most maxBlockSize, ringCapacity = 6 x 1024 + 2 x maxBlockSize samples per
// channel suffices. Should the caller break that (larger blocks or entries told
// late), lostNeededSamples() reports it and the lost samples read as silence.
class CaptureRecorder
{
public:
    // Allocates the ring and the cut. Call off the audio thread (prepare-to-play).
    void prepare (int numChannels, int maxBlockSize);

    int numChannels() const { return channels; }
    int ringCapacity() const { return capacity; }

    // Start of a cycle: nothing recorded, no entries. `captureLength` is the
    // nominal recording length L; `firstEntryIsDropped` is set for a delay cycle.
    void beginCycle (int64_t captureLength, bool firstEntryIsDropped);
    // A new length for the cycle begun, before anything of it is recorded.
    void setCycleLength (int64_t captureLength) { length = std::max<int64_t> (0, captureLength); }

    // One history entry, in the order the analysis appends them.
    void addHistoryEntry (int note, int confidence);

    // Appends the block's first min(numSamples, L - recorded) samples; returns
    // that count. `input` holds `numInputChannels` channel pointers; a null
    // pointer, or a channel beyond them, records silence.
    int record (const float* const* input, int numInputChannels, int numSamples);

    int64_t recordedSamples() const { return writePos; }
    int64_t captureLength() const { return length; }
    bool hasStableRun() const { return runFound; }
    int stableRunStart() const { return runFound ? runStart : -1; } // index in the final histories
    int stableRunNote() const { return runFound ? runNote : -1; }
    bool lostNeededSamples() const { return lost; }

    // The normalised sound the whole recording would give (numChannels() channels
    // of timbreSamples). Returns false, leaving `timbre` untouched, when there is
    // no stable run or S + 3072 > L.
    bool captureTimbre (float* const* timbre) const;

    // Once the cut holds all its samples nothing writes to it again. Called
    // every block, this makes the normalised sound in `timbre` (numChannels()
    // channels of timbreSamples) a piece at a time, about eight values for
    // each sample of the block, so that the cycle's end, which also takes the
    // next melody and plays its first step, finds it there: captureTimbre
    // into the same storage then has nothing left to do. Nothing else may
    // write to that storage meanwhile. Does nothing before the cut is whole
    // or after the sound is made; the captured sound is the same either way,
    // bit for bit.
    void captureAhead (float* const* timbre, int numSamples);
    // Whether captureAhead has made the whole sound in `timbre`: a capture
    // into it takes it as it stands.
    bool hasCapturedAhead (const float* const* timbre) const;

private:
    int64_t earliestNeededSample() const;
    void takeRunFromRing();
    float* ringChannel (int c) { return ring.data() + static_cast<std::size_t> (c) * static_cast<std::size_t> (capacity); }
    float* cutChannel (int c) { return cut.data() + static_cast<std::size_t> (c) * timbreSamples; }
    const float* cutChannel (int c) const { return cut.data() + static_cast<std::size_t> (c) * timbreSamples; }

    int channels = 0;
    int capacity = 0;
    std::vector<float> ring; // channels x capacity, position p at p % capacity
    std::vector<float> cut;  // channels x timbreSamples, positions S ... S + 3071

    int64_t length = 0;
    int64_t writePos = 0;
    bool skipNextEntry = false;
    int entryCount = 0;       // entries counted as the final histories will have them
    int earliestRunStart = 0; // no stable run can start before this index
    int runStart = 0;
    int runNote = -1;
    int runLength = 0;
    bool runFound = false;
    bool lost = false;

    // The capture ahead (captureAhead): the peak is gathered over the cut's
    // values, then they are scaled into the storage; `aheadDone` values of
    // the current stage are behind.
    enum class Ahead
    {
        waiting,
        gatheringPeak,
        scaling,
        done
    };
    Ahead ahead = Ahead::waiting;
    int aheadDone = 0;
    float aheadPeak = 0.0f;
    float aheadGain = 1.0f;
    std::vector<float*> aheadInto; // the storage, one pointer per channel
    bool isAheadInto (const float* const* timbre) const;
    // Values [from, to) of the cut, scaled by the gain found, into `timbre`.
    void scaleAhead (float* const* timbre, int from, int to) const;
};
