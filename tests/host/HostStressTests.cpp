// Hostile hosts: every rate and block size, layout switches, re-preparing in
// the middle of a melody, automation and state restores from other threads,
// the editor opened and closed while audio runs, and bad audio.
#include "tests/support/DirectProcessor.h"
#include "tests/support/HostedPlugin.h"
#include "tools/host/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <cstring>
#include <chrono>
#include <thread>

namespace
{
int countNonFinite (const juce::AudioBuffer<float>& buffer, int start = 0)
{
    int count = 0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = start; i < buffer.getNumSamples(); ++i)
            count += std::isfinite (buffer.getSample (ch, i)) ? 0 : 1;
    return count;
}

void setLayout (juce::AudioPluginInstance& instance, int channels)
{
    ASSERT_TRUE (instance.setBusesLayout (PluginHost::layoutFor (channels)));
}
}

TEST (HostStress, EveryRateBlockSizeAndLayoutWithPreparesMidMelody)
{
    HostedPlugin plugin;
    ASSERT_TRUE (plugin.isLoaded()) << plugin.error;
    auto& instance = *plugin.instance;
    plugin.setPlain ("Mix", 1.0f);

    const int blockSizes[] = { 0, 1, 7, 64, 4096 };
    int layoutSwitch = 0;
    for (double rate : { 8000.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0 })
    {
        SCOPED_TRACE ("rate " + std::to_string ((int) rate));
        const int channels = 1 + (layoutSwitch++ % 2);
        instance.releaseResources();
        setLayout (instance, channels);
        instance.setRateAndBufferSizeDetails (rate, 4096);
        instance.prepareToPlay (rate, 4096);

        // A sung tone that starts the melody, then a prepare in the middle of
        // it. A4 is heard at every rate (the analysis window is 1024 samples,
        // under 3 ms at 384 kHz); at Mix 100 % the output is the answer alone.
        const auto input = Signals::harmonicTone (440.0, 6.0, rate, channels);
        const int preparedAt = input.getNumSamples() / 2;
        juce::AudioBuffer<float> block;
        juce::MidiBuffer midi;
        int position = 0, blockIndex = 0, nonFinite = 0;
        bool preparedAgain = false;
        float peakBefore = 0.0f, peakAfter = 0.0f;
        while (position < input.getNumSamples())
        {
            const int n = std::min (blockSizes[blockIndex++ % 5], input.getNumSamples() - position);
            block.setSize (channels, n, false, false, true);
            for (int ch = 0; ch < channels; ++ch)
                block.copyFrom (ch, 0, input, ch, position, n);
            instance.processBlock (block, midi);
            nonFinite += countNonFinite (block);
            // The melody plays in the second before the prepare, and again in the
            // last second (after the prepare, a delay cycle of 1.2 s).
            const float blockPeak = n > 0 ? block.getMagnitude (0, n) : 0.0f;
            if (position >= preparedAt - (int) rate && position + n <= preparedAt)
                peakBefore = std::max (peakBefore, blockPeak);
            if (position >= input.getNumSamples() - (int) rate)
                peakAfter = std::max (peakAfter, blockPeak);
            position += n;
            if (! preparedAgain && position >= preparedAt)
            {
                instance.prepareToPlay (rate, 4096);
                preparedAgain = true;
            }
        }
        EXPECT_EQ (nonFinite, 0);
        EXPECT_GT (peakBefore, 0.01f) << "no melody before the prepare";
        EXPECT_GT (peakAfter, 0.01f) << "no melody after the prepare";
    }
}

// A VST3 host may not send more than the prepared block, so this drives the
// processor directly: prepared for 512, then fed blocks of 8192 and 2048.
// They are processed as the prepared-size blocks they hold: the output is the
// very output of a render in 512-sample blocks, and so is the timbre the
// voices play (cut from the recording the oversize blocks made). Blocks of an
// odd longer size leave a short piece at their end, so their steps fall
// elsewhere, but the timbre is still whole: the same note, no silent part.
TEST (HostStress, BlocksLongerThanPreparedPlayAsPreparedSizeBlocks)
{
    const auto input = Signals::sungNotes ({ 67, 71, 69 }, 0.8, 0.1, 8.0, 44100.0, 2, true);
    auto render = [&] (int block, juce::AudioBuffer<float>& timbre, int& note) {
        DirectProcessor direct (44100.0, 512, 2);
        direct.processor.getEngine().setSequencerSeed (99);
        direct.set ("Voices", 5.0f);
        direct.set ("Octave", 3.0f);
        direct.block = block;
        std::vector<int> notes;
        auto output = direct.run (input, [&] (int) { notes.push_back (direct.processor.getEngine().getTimbreNote()); });
        timbre.makeCopyOf (direct.processor.getEngine().getTimbreSample());
        note = direct.processor.getEngine().getTimbreNote();
        return output;
    };
    juce::AudioBuffer<float> expectedTimbre;
    int expectedNote = -1;
    const auto expected = render (512, expectedTimbre, expectedNote);
    ASSERT_GE (expectedNote, 60);

    for (int block : { 8192, 2048, 3000 })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (block));
        juce::AudioBuffer<float> timbre;
        int note = -1;
        const auto output = render (block, timbre, note);
        EXPECT_EQ (note, expectedNote);
        if (block % 512 != 0)
        {
            for (int third = 0; third < 3; ++third)
                EXPECT_GT (timbre.getRMSLevel (0, third * 1024, 1024), 0.1f) << "third " << third;
            continue;
        }
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (0, std::memcmp (timbre.getReadPointer (ch), expectedTimbre.getReadPointer (ch),
                                       sizeof (float) * (size_t) timbre.getNumSamples()))
                << "timbre channel " << ch;
            EXPECT_EQ (0, std::memcmp (output.getReadPointer (ch), expected.getReadPointer (ch),
                                       sizeof (float) * (size_t) output.getNumSamples()))
                << "output channel " << ch;
        }
    }
}

// Before its first prepare the processor has no rate to work at: a host that
// processes then gets silence at once (a block of any size used to loop
// without end). After releaseResources it works as prepared.
TEST (HostStress, BlocksBeforePrepareAreSilentAndReturn)
{
    auto processor = std::make_unique<Velisto_v3AudioProcessor>();
    const auto input = Signals::harmonicTone (220.0, 1.0, 44100.0, 2);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    auto processOnce = [&] {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, 0, 512);
        auto done = std::async (std::launch::async, [&] { processor->processBlock (block, midi); });
        if (done.wait_for (std::chrono::seconds (20)) != std::future_status::ready)
        {
            ADD_FAILURE() << "processBlock did not return";
            std::_Exit (1); // the audio call never ends: nothing else can run
        }
    };
    processOnce();
    EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);

    processor->setRateAndBufferSizeDetails (44100.0, 512);
    processor->prepareToPlay (44100.0, 512);
    processor->releaseResources();
    processOnce();
    EXPECT_GT (block.getMagnitude (0, 512), 0.0f); // the dry signal, mixed in
    EXPECT_EQ (countNonFinite (block), 0);
}

TEST (HostStress, AutomationStateRestoresAndTheEditorWhileAudioRuns)
{
    HostedPlugin plugin;
    ASSERT_TRUE (plugin.isLoaded()) << plugin.error;
    auto& instance = *plugin.instance;
    const double rate = 48000.0;
    const int blockSize = 256;
    setLayout (instance, 2);
    instance.setRateAndBufferSizeDetails (rate, blockSize);
    instance.prepareToPlay (rate, blockSize);

    juce::MemoryBlock savedState;
    instance.getStateInformation (savedState);

    std::atomic<bool> running { true };
    std::atomic<int> nonFinite { 0 }, blocks { 0 };
    const auto input = Signals::demoPhrase (rate, 2);

    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        int position = 0;
        while (running)
        {
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, position, blockSize);
            position = (position + blockSize) % (input.getNumSamples() - blockSize);
            instance.processBlock (block, midi);
            nonFinite += countNonFinite (block);
            ++blocks;
        }
    });

    std::thread automation ([&] {
        juce::Random random (11);
        auto& parameters = instance.getParameters();
        while (running)
        {
            auto* parameter = parameters[random.nextInt (parameters.size() - 1)]; // not the bypass
            // Extremes as often as values in between.
            const float value = random.nextBool() ? (float) random.nextInt (2) : random.nextFloat();
            parameter->setValueNotifyingHost (value);
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });

    // The message thread: state saved and restored, and the editor opened and
    // closed a hundred times, all while the two threads above run.
    for (int round = 0; round < 100; ++round)
    {
        if (round % 10 == 0)
        {
            juce::MemoryBlock state;
            instance.getStateInformation (state);
            instance.setStateInformation ((round % 20 == 0 ? savedState : state).getData(),
                                          (int) (round % 20 == 0 ? savedState : state).getSize());
        }
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        editor.reset();
    }

    running = false;
    audio.join();
    automation.join();
    EXPECT_GT (blocks.load(), 100);
    EXPECT_EQ (nonFinite.load(), 0);
}

TEST (HostStress, BadInputNeverReachesTheVoices)
{
    // NaN, infinities, denormals and huge values for a while, then a sung tone.
    const double rate = 44100.0;
    juce::AudioBuffer<float> input (2, (int) (2.0 * rate));
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 1.0e-40f, 3.0e38f, -3.0e38f, 1.0e20f };
    for (int i = 0; i < input.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            input.setSample (ch, i, (i / 300) % 3 == 0 ? bad[(i / 7 + ch) % 7] : 0.5f * std::sin (0.03f * (float) i));
    const auto tone = Signals::harmonicTone (220.0, 8.0, rate, 2);
    const int toneStart = input.getNumSamples();
    input.setSize (2, toneStart + tone.getNumSamples(), true);
    for (int ch = 0; ch < 2; ++ch)
        input.copyFrom (ch, toneStart, tone, ch, 0, tone.getNumSamples());

    HostedPlugin plugin (rate, 512);
    ASSERT_TRUE (plugin.isLoaded()) << plugin.error;
    plugin.setPlain ("Mix", 1.0f); // the voices alone: the dry path may carry the bad values
    plugin.setPlain ("Voices", 5.0f);
    const auto output = plugin.render (input, 512, rate);

    EXPECT_EQ (countNonFinite (output, toneStart), 0);
    // And the voices recover: the melody plays on the tone.
    EXPECT_GT (output.getRMSLevel (0, toneStart + (int) (4.0 * rate), (int) rate), 0.001f);
}
