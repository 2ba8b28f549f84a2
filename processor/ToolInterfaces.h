#pragma once

// What our own hosts (velisto-render, the host tests) ask of a loaded Velisto
// bundle beyond VST3: COM-style interfaces asked of the plug-in's VST3
// component with queryInterface, so that they cross the module boundary the
// way every VST3 interface does. Other hosts never ask for them, and the
// plug-in never uses them itself.
#include <juce_core/juce_core.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
#include <pluginterfaces/base/funknown.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include "processor/PlayedNoteEvent.h"

// The notes the voices played.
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

// The seed of the sequencer's random draws (Chaos, the random rudiment), so
// that a test or a render can be repeated note for note. A seed set takes
// effect at the next process call.
class ISequencerSeed : public Steinberg::FUnknown
{
public:
    virtual void PLUGIN_API setSequencerSeed (Steinberg::int64 seed) = 0;
    virtual Steinberg::int64 PLUGIN_API getSequencerSeed() = 0;
};

// {C3E52A19-64D7-4B8E-A1F0-7E29D5B3160C}
inline const Steinberg::TUID sequencerSeedIid = INLINE_UID (0xC3E52A19, 0x64D74B8E, 0xA1F07E29, 0xD5B3160C);
