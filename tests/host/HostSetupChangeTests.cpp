// A running host changes its buffer size or sample rate while the voices
// sound, through the built bundle, in both orders hosts use: the orderly one
// (stop processing, deactivate, new setup, activate, resume) and the careless
// one, where the audio thread goes on calling process until the deactivation
// has returned.
#include "tests/support/HostedPlugin.h"
#include "tests/support/Vst3Engine.h"
#include "tools/host/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

namespace
{
constexpr double tempo = 240.0;
constexpr float soundingLevel = 0.001f; // -60 dBFS: with Mix at 1 the output is the voices alone

struct EngineSetup
{
    double rate;
    int block;
};

// A sung tone per rate, long enough to loop through.
class Tones
{
public:
    const juce::AudioBuffer<float>& at (double rate)
    {
        auto& tone = tones[rate];
        if (tone.getNumSamples() == 0)
            tone = Signals::harmonicTone (220.0, 4.0, rate, Vst3Engine::channels);
        return tone;
    }

private:
    std::map<double, juce::AudioBuffer<float>> tones;
};

// The transport and the audio that a host's engine feeds the plug-in.
struct Transport
{
    Vst3Engine& engine;
    Tones& tones;
    juce::int64 position = 0;
    int failedCalls = 0;
    int nonFinite = 0;

    // One block at the given setup; returns the output's level.
    float processBlock (const EngineSetup& setup, juce::AudioBuffer<float>& output)
    {
        const auto& tone = tones.at (setup.rate);
        const int start = (int) (position % (tone.getNumSamples() - setup.block));
        output.setSize (Vst3Engine::channels, setup.block, false, false, true);
        if (! engine.process (tone, start, output, setup.block, setup.rate, tempo, position))
            ++failedCalls;
        position += setup.block;
        float level = 0.0f;
        for (int ch = 0; ch < Vst3Engine::channels; ++ch)
        {
            for (int i = 0; i < setup.block; ++i)
                nonFinite += std::isfinite (output.getSample (ch, i)) ? 0 : 1;
            level = std::max (level, output.getRMSLevel (ch, 0, setup.block));
        }
        return level;
    }

    // Plays `seconds` whatever sounds, then blocks until the voices sound
    // (true) or `limit` more seconds have passed (false).
    bool playUntilTheVoicesSound (const EngineSetup& setup, double seconds, double limit)
    {
        juce::AudioBuffer<float> output;
        for (int done = 0; done < (int) (seconds * setup.rate); done += setup.block)
            processBlock (setup, output);
        for (int done = 0; done < (int) (limit * setup.rate); done += setup.block)
            if (processBlock (setup, output) > soundingLevel)
                return true;
        return false;
    }
};

// Waits for a count another thread raises; false after ten seconds.
bool waitFor (const std::atomic<int>& count, int atLeast)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (count.load() < atLeast)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

enum class Order { orderly, careless };
}

TEST (HostSetupChange, BufferSizeAndRateChangesInBothHostOrdersWhileTheVoicesSound)
{
    // The buffer-size switch a host makes from its preferences (1024 to 256 and
    // back), and rate changes with it, from blocks of 64 to 1024.
    const EngineSetup setups[] = { { 48000.0, 1024 }, { 48000.0, 256 }, { 44100.0, 512 }, { 96000.0, 64 },
                                   { 48000.0, 256 }, { 88200.0, 1024 }, { 44100.0, 128 } };
    constexpr int changes = 100;

    for (auto order : { Order::orderly, Order::careless })
    {
        SCOPED_TRACE (order == Order::orderly ? "orderly host" : "careless host");
        HostedPlugin plugin;
        ASSERT_TRUE (plugin.isLoaded()) << plugin.error;
        auto& instance = *plugin.instance;
        plugin.setPlain ("Mix", 1.0f);
        plugin.setPlain ("Voices", 5.0f);
        // Short cycles (240 bpm, Feel 2x, two beats, a one-cycle delay), so
        // that the melody starts again soon after each change.
        plugin.setPlain ("Feel", "2x");
        plugin.setPlain ("TimeSignatureTop", 2.0f);
        plugin.setPlain ("Delay", 1.0f);
        plugin.setPlain ("Release", 0.01f); // notes end at once
        ASSERT_TRUE (instance.setBusesLayout (PluginHost::layoutFor (Vst3Engine::channels)));
        instance.setRateAndBufferSizeDetails (setups[0].rate, setups[0].block);
        instance.prepareToPlay (setups[0].rate, setups[0].block);
        {
            // JUCE's host hands the parameter changes over in its next block.
            juce::AudioBuffer<float> silence (Vst3Engine::channels, setups[0].block);
            silence.clear();
            juce::MidiBuffer midi;
            instance.processBlock (silence, midi);
        }

        Vst3Engine engine (instance);
        ASSERT_TRUE (engine.isConnected());
        Tones tones;
        Transport transport { engine, tones };
        ASSERT_TRUE (transport.playUntilTheVoicesSound (setups[0], 0.0, 10.0)) << "the voices never sounded";

        int silentAfterChange = 0, refusedCalls = 0, callsWhileStopped = 0;
        for (int change = 1; change <= changes; ++change)
        {
            const auto& from = setups[(size_t) (change - 1) % std::size (setups)];
            const auto& to = setups[(size_t) change % std::size (setups)];
            SCOPED_TRACE ("change " + std::to_string (change) + ": " + std::to_string ((int) from.rate) + " Hz / "
                          + std::to_string (from.block) + " to " + std::to_string ((int) to.rate) + " Hz / "
                          + std::to_string (to.block));

            if (order == Order::orderly)
            {
                refusedCalls += engine.setProcessing (false) ? 0 : 1;
                refusedCalls += engine.setActive (false) ? 0 : 1;
            }
            else
            {
                // The audio thread plays on through the stop and the deactivation.
                std::atomic<int> calls { 0 };
                std::atomic<bool> deactivated { false };
                std::thread audio ([&] {
                    juce::AudioBuffer<float> output;
                    while (! deactivated.load())
                    {
                        transport.processBlock (from, output);
                        ++calls;
                    }
                });
                const bool running = waitFor (calls, 2);
                refusedCalls += engine.setProcessing (false) ? 0 : 1;
                const int callsAtStop = calls.load();
                const bool playedOn = waitFor (calls, callsAtStop + 2);
                refusedCalls += engine.setActive (false) ? 0 : 1;
                deactivated = true;
                audio.join();
                ASSERT_TRUE (running && playedOn) << "the audio thread stalled";
                callsWhileStopped += calls.load() - callsAtStop;
            }

            refusedCalls += engine.setupProcessing (to.rate, to.block) ? 0 : 1;
            refusedCalls += engine.setActive (true) ? 0 : 1;
            refusedCalls += engine.setProcessing (true) ? 0 : 1;
            // Past the tails of the notes that sounded before the change, the
            // melody plays again.
            silentAfterChange += transport.playUntilTheVoicesSound (to, 0.25, 5.0) ? 0 : 1;
        }

        EXPECT_EQ (refusedCalls, 0);
        EXPECT_EQ (transport.failedCalls, 0);
        EXPECT_EQ (transport.nonFinite, 0);
        EXPECT_EQ (silentAfterChange, 0) << "changes after which the voices never sounded again";
        if (order == Order::careless)
        {
            EXPECT_GE (callsWhileStopped, 2 * changes);
        }
    }
}
