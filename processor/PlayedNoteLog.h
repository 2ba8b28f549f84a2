#pragma once

#include <juce_core/juce_core.h>

#include "processor/PlayedNoteEvent.h"

#include <array>
#include <atomic>

// A record of the notes each voice row started and released, written by the
// audio thread and read by one other thread, in fixed storage: writing takes
// no lock and never allocates; when the reader falls behind, events are
// dropped and counted.
class PlayedNoteLog
{
public:
    static constexpr int capacity = 4096;
    static constexpr int rows = 5;

    // Audio thread. A row's note that still sounds ends where the next starts.
    void noteStarted (int64_t sample, int row, int note) noexcept;
    void noteEnded (int64_t sample, int row) noexcept;
    void allEnded (int64_t sample) noexcept;

    // The reading thread.
    int read (PlayedNoteEvent* events, int maxEvents) noexcept;
    int dropped() const noexcept { return droppedCount.load (std::memory_order_relaxed); }

private:
    void push (const PlayedNoteEvent& event) noexcept;

    juce::AbstractFifo fifo { capacity };
    std::array<PlayedNoteEvent, capacity> events {};
    std::array<bool, rows + 1> sounding {}; // by row, audio thread only
    std::atomic<int> droppedCount { 0 };
};
