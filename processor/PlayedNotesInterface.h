#pragma once

// The notes the plug-in's voices played, for a host of our own (velisto-render)
// that loads the bundle: a COM-style interface asked of the plug-in's VST3
// component with queryInterface, so that it crosses the module boundary the
// way every VST3 interface does. Other hosts never ask for it.
#include <juce_core/juce_core.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
#include <pluginterfaces/base/funknown.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include "processor/PlayedNoteEvent.h"

class IPlayedNotes : public Steinberg::FUnknown
{
public:
    // Moves up to maxEvents of the events since the last call into events,
    // oldest first, and returns how many. Call it between process calls, from
    // one thread. Events beyond what the record holds (4095) are dropped, and
    // counted in droppedEvents.
    virtual Steinberg::int32 PLUGIN_API readPlayedNotes (PlayedNoteEvent* events, Steinberg::int32 maxEvents) = 0;
    virtual Steinberg::int32 PLUGIN_API droppedEvents() = 0;
};

// {5A1C0E73-8B24-4F0D-9E6A-3D71C2B84F19}
inline const Steinberg::TUID playedNotesIid = INLINE_UID (0x5A1C0E73, 0x8B244F0D, 0x9E6A3D71, 0xC2B84F19);
