#pragma once

#include <juce_core/juce_core.h>

#include "processor/PlayedNoteEvent.h"

#include <array>
#include <atomic>
#include <memory>

// A record of the notes each voice row started and released, written by the
// audio thread and read by two other threads, each on its own (the tools,
// and the answer's history on the message thread), in fixed storage: writing
// takes no lock and never allocates; when a reader falls behind, its events
// are dropped and counted.
class PlayedNoteLog
{
public:
    static constexpr int capacity = 4096;
    static constexpr int rows = 5;

    enum Reader
    {
        tools,
        answer,
        readerCount
    };

    // Audio thread. A row's note that still sounds ends where the next starts.
    void noteStarted (int64_t sample, int row, int note, SessionPoint where = {}) noexcept;
    void noteEnded (int64_t sample, int row, SessionPoint where = {}) noexcept;
    void allEnded (int64_t sample, SessionPoint where = {}) noexcept;
    // The session's tempo is `where.bpm` from this sample on.
    void tempoChanged (int64_t sample, SessionPoint where) noexcept;

    // Each reader's thread.
    int read (Reader reader, PlayedNoteEvent* events, int maxEvents) noexcept;
    int read (PlayedNoteEvent* events, int maxEvents) noexcept { return read (tools, events, maxEvents); }
    int dropped (Reader reader = tools) const noexcept
    {
        return channels[(size_t) reader].droppedCount.load (std::memory_order_relaxed);
    }

private:
    void push (const PlayedNoteEvent& event) noexcept;

    struct Channel
    {
        juce::AbstractFifo fifo { capacity };
        std::array<PlayedNoteEvent, capacity> events {};
        std::atomic<int> droppedCount { 0 };
    };
    // On the heap, made with the log: the events are large (256 KB) and seldom
    // touched, and kept out of their owner's hot members.
    std::unique_ptr<std::array<Channel, readerCount>> channelStorage = std::make_unique<std::array<Channel, readerCount>>();
    std::array<Channel, readerCount>& channels = *channelStorage;
    std::array<bool, rows + 1> sounding {}; // by row, audio thread only
};
