#include "processor/PlayedNoteLog.h"

void PlayedNoteLog::noteStarted (int64_t sample, int row, int note) noexcept
{
    if (row < 1 || row > rows)
        return;
    noteEnded (sample, row);
    push ({ sample, row, note });
    sounding[(size_t) row] = true;
}

void PlayedNoteLog::noteEnded (int64_t sample, int row) noexcept
{
    if (row < 1 || row > rows || ! sounding[(size_t) row])
        return;
    push ({ sample, row, PlayedNoteEvent::ended });
    sounding[(size_t) row] = false;
}

void PlayedNoteLog::allEnded (int64_t sample) noexcept
{
    for (int row = 1; row <= rows; ++row)
        noteEnded (sample, row);
}

void PlayedNoteLog::push (const PlayedNoteEvent& event) noexcept
{
    const auto scope = fifo.write (1);
    if (scope.blockSize1 > 0)
        events[(size_t) scope.startIndex1] = event;
    else
        droppedCount.fetch_add (1, std::memory_order_relaxed);
}

int PlayedNoteLog::read (PlayedNoteEvent* out, int maxEvents) noexcept
{
    const auto scope = fifo.read (std::max (0, std::min (maxEvents, fifo.getNumReady())));
    std::copy_n (events.begin() + scope.startIndex1, scope.blockSize1, out);
    std::copy_n (events.begin() + scope.startIndex2, scope.blockSize2, out + scope.blockSize1);
    return scope.blockSize1 + scope.blockSize2;
}
