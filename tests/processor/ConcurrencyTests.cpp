// The processor as a host drives it from several threads at once: the audio
// thread renders a sung tone, an automation thread moves parameters, and the
// message thread saves and restores the state and opens, ticks, paints and
// closes the editor. Built with ThreadSanitizer (scripts/sanitize.sh) this is
// where a data race between those threads shows; in every build it checks that
// the audio stays finite and the parameters and the state stay coherent.
#include <gtest/gtest.h>

#include "editor/PluginEditor.h"
#include "processor/ParameterIds.h"
#include "tests/support/DirectProcessor.h"
#include "tools/host/Signals.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
namespace id = ParameterIds;

// The plain values the automation thread picks from. The clock's parameters
// stay at their fast end, and the input is never muted, so that steps fire and
// the note display gets fed within the run; everything else sweeps its full range.
struct AutomatedRange
{
    const char* parameterId;
    float low, high;
};

const AutomatedRange automatedRanges[] = {
    { id::tempo, 600.0f, 999.0f },       { id::feel, 0.0f, 2.0f },
    { id::timeSignatureTop, 1.0f, 4.0f }, { id::timeSignatureBottom, 4.0f, 32.0f },
    { id::rudiment, 1.0f, 19.0f },       { id::delay, 1.0f, 2.0f },
    { id::reps, 1.0f, 2.0f },            { id::root, 0.0f, 11.0f },
    { id::octave, 2.0f, 8.0f },          { id::scale, 1.0f, 16.0f },
    { id::chaos, 0.0f, 1.0f },           { id::range, -4.0f, 4.0f },
    { id::voices, 1.0f, 5.0f },          { id::offset, 0.0f, 31.0f },
    { id::attack, 0.01f, 1.0f },         { id::decay, 0.01f, 1.0f },
    { id::sustain, 0.0f, 1.0f },         { id::release, 0.01f, 5.0f },
    { id::pregain, -0.5f, 1.0f },        { id::separation, 0.0f, 1.0f },
    { id::mix, 0.0f, 1.0f },             { id::volume, -1.0f, 1.0f },
};

constexpr int rounds = 24;          // message-thread rounds of state and editor work
constexpr int blocksPerRound = 12;  // audio blocks the message thread waits for in each round
constexpr int changesPerRound = 20; // parameter changes it waits for in each round

std::vector<float> plainValues (Velisto_v3AudioProcessor& processor)
{
    std::vector<float> values;
    for (const auto& range : automatedRanges)
        values.push_back (processor.readParameter (range.parameterId));
    return values;
}

// Runs a body on its own thread until stopped; stops and joins on destruction,
// so that a failed assertion on the message thread never leaves it running.
class Worker
{
public:
    template <typename Body>
    explicit Worker (Body body)
        : thread ([this, body]() mutable { while (! stopRequested.load()) body(); })
    {
    }

    ~Worker() { stop(); }

    void stop()
    {
        stopRequested.store (true);
        if (thread.joinable())
            thread.join();
    }

private:
    std::atomic<bool> stopRequested { false };
    std::thread thread;
};

// Lets the other threads move on before the message thread goes on, so that
// every round overlaps with audio and with automation whatever the scheduling.
// False when the counter has not got there within 20 s: a thread that hangs
// fails the test in seconds, by name, rather than at CTest's limit.
bool waitUntilAtLeast (const std::atomic<int64_t>& counter, int64_t target)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (counter.load() < target)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

class ConcurrencyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fast, busy starting point: the host's tempo (taken at the first
        // block) gives short steps, one cycle of delay, every voice.
        host.playHead.bpm = 999.0;
        host.set (id::delay, 1.0f);
        host.set (id::voices, 5.0f);
    }

    void renderOneBlock()
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.copyFrom (ch, 0, tone, ch, tonePosition, host.block);
        tonePosition = (tonePosition + host.block) % (tone.getNumSamples() - host.block);

        host.processor.processBlock (buffer, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    nonFiniteSamples.fetch_add (1);
        blocksRendered.fetch_add (1);
    }

    void automateOneParameter()
    {
        const auto& range = automatedRanges[random.nextInt ((int) std::size (automatedRanges))];
        auto* parameter = host.processor.getParameters().getParameter (range.parameterId);
        const float plain = range.low + random.nextFloat() * (range.high - range.low);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
        parameter->endChangeGesture();
        changesMade.fetch_add (1);
    }

    DirectProcessor host { 44100.0, 256, 2 };
    const juce::AudioBuffer<float> tone = Signals::harmonicTone (220.0, 2.0, 44100.0, 2);
    int tonePosition = 0;
    juce::AudioBuffer<float> buffer { 2, 256 };
    juce::MidiBuffer midi;
    juce::Random random { 20240611 };

    std::atomic<int64_t> blocksRendered { 0 };
    std::atomic<int64_t> changesMade { 0 };
    std::atomic<int> nonFiniteSamples { 0 };
};

TEST_F (ConcurrencyTest, AudioAutomationStateAndEditorRunTogether)
{
    bool displayWasFed = false;
    size_t answerNotes = 0;
    {
        Worker audio ([this] { renderOneBlock(); });
        Worker automation ([this] { automateOneParameter(); std::this_thread::yield(); });

        for (int round = 0; round < rounds; ++round)
        {
            SCOPED_TRACE (round);
            const auto blocksBefore = blocksRendered.load();
            const auto changesBefore = changesMade.load();

            juce::MemoryBlock state;
            host.processor.getStateInformation (state);
            ASSERT_GT (state.getSize(), 0u);
            host.processor.setStateInformation (state.getData(), (int) state.getSize());

            std::unique_ptr<juce::AudioProcessorEditor> editor (host.processor.createEditorIfNeeded());
            auto* velistoEditor = dynamic_cast<Velisto_v3AudioProcessorEditor*> (editor.get());
            ASSERT_NE (velistoEditor, nullptr);
            for (int tick = 0; tick < 4; ++tick)
            {
                velistoEditor->timerCallback();
                displayWasFed = displayWasFed || host.processor.getNoteDisplayData().isStepFired();
                editor->repaint();
                const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
                EXPECT_EQ (image.getWidth(), editor->getWidth());
            }
            // The answer kept and written as MIDI while the audio thread adds to it.
            const auto midi = host.processor.answerAsMidiFile();
            EXPECT_GE (midi.getNumTracks(), 1);
            answerNotes = std::max (answerNotes, host.processor.collectAnswer().notes().size());
            if (round % 4 == 3)
                host.processor.forgetAnswer();
            // Lets the attachments' async updates and the parameter tree's timer run
            // against the other threads.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            editor.reset();

            ASSERT_TRUE (waitUntilAtLeast (blocksRendered, blocksBefore + blocksPerRound))
                << "the audio thread rendered no block for 20 s (" << blocksRendered.load() << " so far)";
            ASSERT_TRUE (waitUntilAtLeast (changesMade, changesBefore + changesPerRound))
                << "the automation thread made no change for 20 s (" << changesMade.load() << " so far)";
        }
    }

    EXPECT_EQ (nonFiniteSamples.load(), 0);
    EXPECT_TRUE (displayWasFed) << "no step fired while the editor was open, so the display hand-over went untested";
    EXPECT_GT (answerNotes, 0u) << "no note was kept, so the answer's hand-over went untested";

    for (auto* parameter : static_cast<juce::AudioProcessor&> (host.processor).getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        const float plain = host.processor.readParameter (ranged->paramID.toRawUTF8());
        EXPECT_TRUE (std::isfinite (plain) && plain >= ranged->getNormalisableRange().start
                     && plain <= ranged->getNormalisableRange().end)
            << ranged->paramID << " = " << plain;
    }

    // Once the threads are quiet, the state written after the storm restores
    // every value into a fresh instance.
    juce::MemoryBlock state;
    host.processor.getStateInformation (state);
    Velisto_v3AudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (plainValues (restored), plainValues (host.processor));
}
}
