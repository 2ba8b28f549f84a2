/*
 * Pairs start and end events into notes. sounding holds at most one open note per row, and each
 * event on a row first closes that row's open note into finished at the event's sample. notes
 * merges the finished notes with those still open and sorts them by start.
 */
#include "processor/PlayedNoteList.h"

#include <algorithm>

void PlayedNoteList::add (const PlayedNoteEvent* events, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const auto& event = events[i];
        // Skips voice 0, which carries tempo changes, and anything beyond row 5.
        if (event.voice < 1 || event.voice >= (int) sounding.size())
            continue;
        auto& current = sounding[(size_t) event.voice];
        if (current.midiNote >= 0)
        {
            current.endSample = event.sample;
            finished.push_back (current);
            current.midiNote = -1;
        }
        if (event.note != PlayedNoteEvent::ended)
            current = { event.voice, event.note, event.sample, event.sample };
    }
}

std::vector<PlayedNoteList::Note> PlayedNoteList::notes (int64_t endOfAudio) const
{
    auto all = finished;
    for (const auto& note : sounding)
        if (note.midiNote >= 0)
            all.push_back ({ note.voice, note.midiNote, note.startSample, std::max (note.startSample, endOfAudio) });
    // The stable sort keeps notes that start on the same sample in the order they were recorded.
    std::stable_sort (all.begin(), all.end(), [] (const Note& a, const Note& b) { return a.startSample < b.startSample; });
    return all;
}
