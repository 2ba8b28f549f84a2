#pragma once

#include "processor/PlayedNoteLog.h"
#include "processor/PlayedNotesInterface.h"

// IPlayedNotes over the processor's record. It lives as long as the processor
// (which the VST3 component outlives), so counting references is left out.
class PlayedNotesAccess : public IPlayedNotes
{
public:
    explicit PlayedNotesAccess (PlayedNoteLog& l) : log (l) {}

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (wanted, playedNotesIid)
            || Steinberg::FUnknownPrivate::iidEqual (wanted, Steinberg::FUnknown_iid))
        {
            *obj = this;
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::int32 PLUGIN_API readPlayedNotes (PlayedNoteEvent* events, Steinberg::int32 maxEvents) override
    {
        return events != nullptr ? log.read (events, maxEvents) : 0;
    }
    Steinberg::int32 PLUGIN_API droppedEvents() override { return log.dropped(); }

private:
    PlayedNoteLog& log;
};
