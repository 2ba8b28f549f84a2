#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/PlayedNoteList.h"
#include "processor/ToolInterfaces.h"

#include <vector>

// The notes a loaded Velisto bundle's voices played, read through its VST3
// component between process calls and paired into notes.
class PlayedNotesReader
{
public:
    using Note = PlayedNoteList::Note;

    explicit PlayedNotesReader (juce::AudioPluginInstance& instance);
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

private:
    IPlayedNotes* notesInterface = nullptr;
    PlayedNoteList list;
};
