#include "tools/render/PlayedNotesReader.h"

#include <pluginterfaces/vst/ivstcomponent.h>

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
        list.add (events.data(), count);
        if (count < (int) events.size())
            return;
    }
}

int PlayedNotesReader::droppedEvents() const
{
    return notesInterface != nullptr ? (int) notesInterface->droppedEvents() : 0;
}
