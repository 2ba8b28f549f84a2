#pragma once

#include "processor/PlayedNoteEvent.h"

#include <array>
#include <vector>

// The played-notes record's events paired into notes: each from its start to
// where it was released.
class PlayedNoteList
{
public:
    struct Note
    {
        int voice = 0; // row 1 to 5
        int midiNote = 0;
        int64_t startSample = 0;
        int64_t endSample = 0;
    };

    PlayedNoteList() { sounding.fill ({ 0, -1, 0, 0 }); }

    void add (const PlayedNoteEvent* events, int count);

    // The notes so far, in order of their starts; a note still sounding ends at endOfAudio.
    std::vector<Note> notes (int64_t endOfAudio) const;

private:
    std::vector<Note> finished;
    std::array<Note, 6> sounding {}; // by row; midiNote < 0 when none
};
