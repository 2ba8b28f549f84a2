#include "tools/render/PlayedNotesReader.h"

#include <pluginterfaces/vst/ivstcomponent.h>

#include <algorithm>

PlayedNotesReader::PlayedNotesReader (juce::AudioPluginInstance& instance)
{
    struct FindComponent : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { found = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* found = nullptr;
    } visitor;
    instance.getExtensions (visitor);
    if (visitor.found != nullptr
        && visitor.found->queryInterface (playedNotesIid, (void**) &notesInterface) != Steinberg::kResultOk)
        notesInterface = nullptr;
    for (auto& note : sounding)
        note.midiNote = -1;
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
        const int count = notesInterface->readPlayedNotes (events.data(), (Steinberg::int32) events.size());
        for (int i = 0; i < count; ++i)
        {
            const auto& event = events[(size_t) i];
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
        if (count < (int) events.size())
            return;
    }
}

std::vector<PlayedNotesReader::Note> PlayedNotesReader::notes (int64_t endOfAudio) const
{
    auto all = finished;
    for (const auto& note : sounding)
        if (note.midiNote >= 0)
            all.push_back ({ note.voice, note.midiNote, note.startSample, std::max (note.startSample, endOfAudio) });
    std::stable_sort (all.begin(), all.end(), [] (const Note& a, const Note& b) { return a.startSample < b.startSample; });
    return all;
}

int PlayedNotesReader::droppedEvents() const
{
    return notesInterface != nullptr ? (int) notesInterface->droppedEvents() : 0;
}
