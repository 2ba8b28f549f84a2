/*
 * Answers a host's queryInterface for IPlayedNotes and ISequencerSeed on one object, passing
 * played-note reads to a PlayedNoteLog and seed reads and writes to two functions given at
 * construction.
 */
#pragma once

#include "processor/PlayedNoteLog.h"
#include "processor/ToolInterfaces.h"

#include <functional>

// The tool interfaces over the processor's parts. They live as long as the
// processor (which the VST3 component outlives), so counting references is
// left out.
class ToolInterfacesAccess : public IPlayedNotes, public ISequencerSeed
{
public:
    ToolInterfacesAccess (PlayedNoteLog& l, std::function<void (juce::int64)> setSeed, std::function<juce::int64()> getSeed)
        : log (l), seedSetter (std::move (setSeed)), seedGetter (std::move (getSeed))
    {
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override
    {
        using Steinberg::FUnknownPrivate::iidEqual;
        // A request for FUnknown itself gets the IPlayedNotes base: the object has two FUnknown
        // bases, so converting this to FUnknown directly would be ambiguous.
        if (iidEqual (wanted, playedNotesIid) || iidEqual (wanted, Steinberg::FUnknown_iid))
        {
            *obj = static_cast<IPlayedNotes*> (this);
            return Steinberg::kResultOk;
        }
        if (iidEqual (wanted, sequencerSeedIid))
        {
            *obj = static_cast<ISequencerSeed*> (this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::int32 PLUGIN_API readPlayedNotes (PlayedNoteEvent* events, Steinberg::int32 maxEvents) override
    {
        // A null buffer returns 0 without calling the log, so no events are moved out of it.
        return events != nullptr ? log.read (events, maxEvents) : 0;
    }
    Steinberg::int32 PLUGIN_API droppedEvents() override { return log.dropped(); }

    void PLUGIN_API setSequencerSeed (Steinberg::int64 seed) override { seedSetter (seed); }
    Steinberg::int64 PLUGIN_API getSequencerSeed() override { return seedGetter(); }

private:
    PlayedNoteLog& log;
    std::function<void (juce::int64)> seedSetter;
    std::function<juce::int64()> seedGetter;
};
