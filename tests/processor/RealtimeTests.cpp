// The audio thread makes no heap allocation inside processBlock, through
// everything a session does, and takes no lock but one: following a change of
// the host's tempo, it writes the Tempo parameter with the host notified, and
// the framework's notification takes two listener locks (counted, per block).
#include "tests/support/AudioThreadAudit.h"
#include "tests/support/DirectProcessor.h"
#include "tools/host/Signals.h"

#include <gtest/gtest.h>

namespace
{
enum class Input { demo, stress, highNotes };

struct Session
{
    const char* name;
    Input input;
    double rate;
    int block;
    std::vector<std::pair<const char*, float>> settings;
    bool automate;      // random parameter changes between blocks
    bool restoreStates; // state restores between blocks
    bool changeHostTempo = false; // the host's tempo moves every 40 blocks
    bool record = false;          // the app's recorder writes the input and the output meanwhile
};

struct Totals
{
    long allocations = 0, locks = 0;
    int firstAllocatingBlock = -1, firstLockingBlock = -1;
    // The blocks in which the host's tempo differed from the last block's
    // (the first block's counts as a change), and the locks taken in them.
    int tempoChanges = 0;
    long locksAtTempoChanges = 0, mostLocksAtOneChange = 0;
};

Totals runSession (const Session& session)
{
    const auto input = session.input == Input::stress  ? Signals::stressPhrase (session.rate, 2)
                     : session.input == Input::demo    ? Signals::demoPhrase (session.rate, 2)
                                                       : Signals::sungNotes ({ 79, 83, 81 }, 0.9, 0.12, 12.0, session.rate, 2, true);
    DirectProcessor direct (session.rate, session.block, 2);
    direct.processor.getEngine().setSequencerSeed (99);
    for (auto [id, value] : session.settings)
        direct.set (id, value);

    const juce::TemporaryFile recordedInput (".wav"), recordedOutput (".wav");
    if (session.record)
    {
        juce::String error;
        EXPECT_TRUE (direct.processor.getRecorder().start (recordedInput.getFile(), recordedOutput.getFile(), session.rate, 2,
                                                           error))
            << error;
    }

    juce::MemoryBlock savedState;
    direct.processor.getStateInformation (savedState);
    juce::Random automation (7);
    auto& parameters = direct.processor.getParameters().processor.getParameters();

    juce::AudioBuffer<float> buffer (2, session.block);
    juce::MidiBuffer midi;
    Totals totals;
    int blockIndex = 0;
    for (int start = 0; start < input.getNumSamples(); start += session.block, ++blockIndex)
    {
        // What the host's other threads do, between blocks.
        const double bpmBefore = direct.playHead.bpm.value_or (0.0);
        if (session.changeHostTempo && blockIndex % 40 == 39)
            direct.playHead.bpm = bpmBefore == 120.0 ? 90.0 : 120.0;
        const bool tempoChanges = blockIndex == 0 || direct.playHead.bpm.value_or (0.0) != bpmBefore;
        if (session.automate && blockIndex % 5 == 0)
            parameters[automation.nextInt (parameters.size())]->setValueNotifyingHost (automation.nextFloat());
        if (session.restoreStates && blockIndex % 97 == 0)
            direct.processor.setStateInformation (savedState.getData(), (int) savedState.getSize());

        const int n = std::min (session.block, input.getNumSamples() - start);
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, start, n);

        AudioThreadAudit::Counts counts;
        {
            AudioThreadAudit::Scope audit;
            direct.processor.processBlock (buffer, midi);
            counts = AudioThreadAudit::end();
        }
        totals.allocations += counts.allocations;
        // A block in which the host's tempo changed writes it into the Tempo
        // parameter with the host notified (setValueNotifyingHost), and the
        // framework's parameter calls its listeners under its listener lock:
        // those locks are counted apart from every other block's.
        if (tempoChanges)
        {
            ++totals.tempoChanges;
            totals.locksAtTempoChanges += counts.locks;
            totals.mostLocksAtOneChange = std::max (totals.mostLocksAtOneChange, counts.locks);
            counts.locks = 0;
        }
        totals.locks += counts.locks;
        if (counts.allocations > 0 && totals.firstAllocatingBlock < 0)
            totals.firstAllocatingBlock = blockIndex;
        if (counts.locks > 0 && totals.firstLockingBlock < 0)
            totals.firstLockingBlock = blockIndex;
    }
    direct.processor.getRecorder().stop();
    return totals;
}
}

TEST (AudioThread, NoAllocationAndNoLockButTheTempoFollowsTwoWhenTheHostTempoChanges)
{
    const std::vector<std::pair<const char*, float>> wideDown { { "Voices", 5 }, { "Offset", 0 }, { "Range", 4 },
                                                               { "Octave", 2 }, { "Chaos", 1 }, { "Release", 5 },
                                                               { "Rudiment", 19 }, { "Feel", 2 } };
    const std::vector<std::pair<const char*, float>> wideUp { { "Voices", 5 }, { "Range", -4 }, { "Octave", 8 },
                                                             { "Chaos", 0.5f }, { "Scale", 16 }, { "Release", 0.01f } };
    const Session sessions[] = {
        { "demo, defaults", Input::demo, 44100.0, 512, {}, false, false },
        { "demo, five voices far below the sung note", Input::demo, 48000.0, 128, wideDown, false, false },
        { "stress, five voices far above", Input::stress, 44100.0, 64, wideUp, false, false },
        { "stress, automation and state restores", Input::stress, 48000.0, 256, wideDown, true, true },
        { "demo, large blocks and automation", Input::demo, 44100.0, 4096, { { "Voices", 3 } }, true, false },
        // A new timbre every cycle, every note a long sound, more of them than
        // there is room to store: the voices work many of them out as they play.
        { "high true-stereo notes answered far below, long release", Input::highNotes, 96000.0, 64, wideDown, false, false },
        { "demo, the host's tempo moving", Input::demo, 48000.0, 256, wideDown, true, false, true },
        { "demo, the app recording its input and output", Input::demo, 48000.0, 128, wideDown, false, false, false, true },
    };

    for (const auto& session : sessions)
    {
        SCOPED_TRACE (session.name);
        const auto totals = runSession (session);
        EXPECT_EQ (totals.allocations, 0) << "first in block " << totals.firstAllocatingBlock;
        if (AudioThreadAudit::countsLocks())
        {
            EXPECT_EQ (totals.locks, 0) << "outside the blocks where the host's tempo changed, first in block "
                                        << totals.firstLockingBlock;
            // Where it changed: setValueNotifyingHost on Tempo, which takes the
            // parameter's listener lock and then the processor's, once each.
            EXPECT_LE (totals.mostLocksAtOneChange, 2) << totals.tempoChanges << " tempo changes";
            EXPECT_LE (totals.locksAtTempoChanges, 2L * totals.tempoChanges);
        }
    }
}

TEST (AudioThread, TheAuditSeesAllocationsAndLocks)
{
    AudioThreadAudit::Counts counts;
    {
        AudioThreadAudit::Scope audit;
        auto* p = new std::vector<int> (100);
        delete p;
        juce::CriticalSection section;
        const juce::ScopedLock lock (section);
        counts = AudioThreadAudit::end();
    }
    EXPECT_GE (counts.allocations, 2);
    if (AudioThreadAudit::countsLocks())
    {
        EXPECT_GE (counts.locks, 1);
        const long long before = AudioThreadAudit::liveHeapBytes();
        std::vector<char> megabyte (1 << 20);
        EXPECT_GE (AudioThreadAudit::liveHeapBytes() - before, 1 << 20);
    }
}

TEST (InstanceMemory, SlowestCyclesAtTheHighestRateStayBounded)
{
    // The longest cycle there is: Tempo 1, Feel 0.5x, a whole note divided into
    // two-beat steps, 64 steps, at 384 kHz. Its nominal recording is billions of
    // samples long; what an instance holds must not grow with it.
    const double rate = 384000.0;
    const int block = 4096;
    const long long before = AudioThreadAudit::liveHeapBytes();
    AudioThreadAudit::resetPeakHeapBytes();
    {
        DirectProcessor direct (rate, block, 2);
        direct.playHead.bpm = 1.0;
        for (auto [id, value] : { std::pair { "Tempo", 1.0f }, { "Feel", 0.0f }, { "TimeSignatureBottom", 1.0f }, { "TimeSignatureTop", 32.0f },
                                  { "Delay", 32.0f }, { "Voices", 5.0f } })
            direct.set (id, value);
        direct.processor.prepareToPlay (rate, block);

        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        // A tone high enough for the analysis windows, which are short at this rate.
        double phase = 0.0;
        for (int b = 0; b < (int) (20.0 * rate / block); ++b)
        {
            for (int i = 0; i < block; ++i, phase += 1500.0 / rate)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.3f * (float) (std::sin (6.283185307 * phase) + 0.3 * std::sin (12.56637 * phase)));
            direct.processor.processBlock (buffer, midi);
        }
        EXPECT_TRUE (direct.processor.getEngine().isClockRunning());
        EXPECT_EQ (direct.processor.getEngine().getStepSamples(), 92160000);
        EXPECT_EQ (direct.processor.getEngine().getCaptureLength(), 64LL * 92160000 + 4096);
    }
    // An instance needs about 24 MB at the highest rates (the loop search's
    // transform and the stored renditions' arena are the most of it); the 20 s
    // it heard would be 61 MB more.
    if (AudioThreadAudit::liveHeapBytes() > 0)
    {
        EXPECT_LT (AudioThreadAudit::peakHeapBytes() - before, 32LL * 1024 * 1024)
            << "peak heap of the instance: " << (double) (AudioThreadAudit::peakHeapBytes() - before) / 1048576.0 << " MB";
    }
}
