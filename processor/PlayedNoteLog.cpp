/*
 * Turns the audio thread's note starts, releases and tempo changes into PlayedNoteEvents and
 * copies each one into every reader's own fifo, so the tools and answer readers drain
 * independently. sounding tracks which rows have an open note, so a release is written only for a
 * row that sounds, and a new start first releases the row's previous note.
 */
#include "processor/PlayedNoteLog.h"

namespace
{
PlayedNoteEvent eventAt (int64_t sample, int row, int note, SessionPoint where) noexcept
{
    return { sample, row, note, where.quarterNote, where.bpm, where.fromHost ? 1 : 0 };
}
} // namespace

void PlayedNoteLog::noteStarted (int64_t sample, int row, int note, SessionPoint where) noexcept
{
    if (row < 1 || row > rows)
        return;
    // Ends a still-sounding note at the same sample, so on each row readers see an end before the
    // next start.
    noteEnded (sample, row, where);
    push (eventAt (sample, row, note, where));
    sounding[(size_t) row] = true;
}

void PlayedNoteLog::noteEnded (int64_t sample, int row, SessionPoint where) noexcept
{
    if (row < 1 || row > rows || ! sounding[(size_t) row])
        return;
    push (eventAt (sample, row, PlayedNoteEvent::ended, where));
    sounding[(size_t) row] = false;
}

void PlayedNoteLog::allEnded (int64_t sample, SessionPoint where) noexcept
{
    for (int row = 1; row <= rows; ++row)
        noteEnded (sample, row, where);
}

void PlayedNoteLog::tempoChanged (int64_t sample, SessionPoint where) noexcept
{
    push (eventAt (sample, 0, PlayedNoteEvent::tempoChange, where));
}

void PlayedNoteLog::push (const PlayedNoteEvent& event) noexcept
{
    for (auto& channel : channels)
    {
        // When a reader's fifo is full, blockSize1 is 0 and the event is dropped and counted for
        // that reader only; the others still get it.
        const auto scope = channel.fifo.write (1);
        if (scope.blockSize1 > 0)
            channel.events[(size_t) scope.startIndex1] = event;
        else
            channel.droppedCount.fetch_add (1, std::memory_order_relaxed);
    }
}

int PlayedNoteLog::read (Reader reader, PlayedNoteEvent* out, int maxEvents) noexcept
{
    auto& channel = channels[(size_t) reader];
    // Reads no more than is ready, and none for a negative maxEvents; the ready region may wrap,
    // so it is copied in two parts, the second placed after the first in out.
    const auto scope = channel.fifo.read (std::max (0, std::min (maxEvents, channel.fifo.getNumReady())));
    std::copy_n (channel.events.begin() + scope.startIndex1, scope.blockSize1, out);
    std::copy_n (channel.events.begin() + scope.startIndex2, scope.blockSize2, out + scope.blockSize1);
    return scope.blockSize1 + scope.blockSize2;
}
