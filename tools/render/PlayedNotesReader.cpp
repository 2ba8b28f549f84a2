/*
 * Drains the plug-in's record of played-note events through the interface queried at construction,
 * 256 events at a time, and feeds each batch to two keepers: the note list used for the analysis,
 * and the answer history used for the MIDI file. Without the interface, collect does nothing and
 * droppedEvents reports 0.
 */
#include "tools/render/PlayedNotesReader.h"

#include "tools/host/PluginHost.h"

PlayedNotesReader::PlayedNotesReader (juce::AudioPluginInstance& instance, double sampleRate)
    : notesInterface (static_cast<IPlayedNotes*> (PluginHost::queryToolInterface (instance, playedNotesIid))), rate (sampleRate)
{
}

PlayedNotesReader::~PlayedNotesReader()
{
    if (notesInterface != nullptr)
        notesInterface->release();
}

void PlayedNotesReader::collect()
{
    if (notesInterface == nullptr)
        return;
    std::array<PlayedNoteEvent, 256> events;
    for (;;)
    {
        // A full batch means more may be waiting, so the loop reads again; a short batch,
        // including 0, means the record is empty and collect returns.
        const int count = notesInterface->readPlayedNotes (events.data(), (Steinberg::int32) events.size());
        list.add (events.data(), count);
        history.add (events.data(), count, rate);
        if (count < (int) events.size())
            return;
    }
}

int PlayedNotesReader::droppedEvents() const
{
    return notesInterface != nullptr ? (int) notesInterface->droppedEvents() : 0;
}
