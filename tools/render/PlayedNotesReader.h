#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/AnswerHistory.h"
#include "processor/PlayedNoteList.h"
#include "processor/ToolInterfaces.h"

#include <limits>
#include <vector>

// The notes a loaded Velisto bundle's voices played, read through its VST3
// component between process calls and paired into notes.
class PlayedNotesReader
{
public:
    using Note = PlayedNoteList::Note;

    PlayedNotesReader (juce::AudioPluginInstance& instance, double sampleRate);
    ~PlayedNotesReader();
    PlayedNotesReader (const PlayedNotesReader&) = delete;
    PlayedNotesReader& operator= (const PlayedNotesReader&) = delete;

    // False for a bundle without the interface (another plug-in, an older Velisto).
    bool isAvailable() const noexcept { return notesInterface != nullptr; }

    // Takes what the plug-in recorded since the last call; call it after
    // every few blocks (its record holds about 4000 events).
    void collect();

    // The notes so far, in order of their starts; a note still sounding ends at endOfAudio.
    std::vector<Note> notes (int64_t endOfAudio) const { return list.notes (endOfAudio); }
    int droppedEvents() const;

    // The same notes as the editor keeps them (every one of a render, where the
    // play head had them), for the MIDI file.
    const AnswerHistory& answer() const noexcept { return history; }

private:
    IPlayedNotes* notesInterface = nullptr;
    PlayedNoteList list;
    AnswerHistory history { std::numeric_limits<double>::infinity(), std::numeric_limits<int>::max() };
    double rate;
};
