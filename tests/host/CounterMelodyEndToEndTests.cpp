// A sung phrase through the built bundle is answered by the counter-melody in its own voice.
#include "tests/support/HostedPlugin.h"
#include "tools/host/Measure.h"
#include "tools/host/Signals.h"

#include <gtest/gtest.h>

namespace
{
int64_t ceilDiv (int64_t a, int64_t b) { return (a + b - 1) / b; }

// A tone of the given harmonics' amplitudes (index 0: the fundamental).
juce::AudioBuffer<float> toneOf (std::initializer_list<double> amplitudes, double hz, double rate)
{
    juce::AudioBuffer<float> tone (1, 8192);
    for (int i = 0; i < tone.getNumSamples(); ++i)
    {
        double value = 0.0, h = 1.0;
        for (double amplitude : amplitudes)
            value += amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * h++ * hz * i / rate);
        tone.setSample (0, i, (float) (0.2 * value));
    }
    return tone;
}

juce::String describe (const std::array<double, 3>& profile)
{
    return "harmonics 2-4 at " + juce::String (profile[0], 1) + ", " + juce::String (profile[1], 1) + ", "
         + juce::String (profile[2], 1) + " dB";
}

struct Case { double rate; int block; };
}

class CounterMelodyThroughHost : public ::testing::TestWithParam<Case> {};

TEST_P (CounterMelodyThroughHost, PlaysRowOneAtQuantisedStepTimesInTheInputTimbreThenStops)
{
    // Plain copies rather than a structured binding: the lambda below uses them,
    // and C++17 does not let a lambda capture a structured binding (clang rejects it).
    const double rate = GetParam().rate;
    const int block = GetParam().block;
    HostedPlugin plugin (rate, block);
    ASSERT_TRUE (plugin.isLoaded()) << plugin.error;

    plugin.setPlain ("Chaos", 0.0f);
    plugin.setPlain ("Mix", 1.0f);
    plugin.setPlain ("Voices", 1.0f);
    plugin.setPlain ("Attack", 0.01f);
    plugin.setPlain ("Release", 0.01f);
    plugin.playHead.bpm = 100.0;

    // A sung A3 with a little vibrato for two seconds, then silence.
    const double inputNote = 57.0;
    auto input = Signals::harmonicTone (Signals::noteFrequency (inputNote), 2.0, rate, 2);
    Signals::appendSilence (input, 6.0, rate);
    const auto output = plugin.render (input, block, rate);

    // The input's timbre, as the levels of its harmonics; a sine and a sawtooth
    // (the sounds a voice that ignored the input might make) do not have it.
    const auto inputProfile = Measure::harmonicProfile (input, 0, (int) (0.5 * rate), 4096, rate,
                                                         Signals::noteFrequency (inputNote));
    const double c4 = Signals::noteFrequency (60.0);
    ASSERT_FALSE (Measure::sameHarmonicProfile (Measure::harmonicProfile (toneOf ({ 1.0 }, c4, rate), 0, 0, 4096, rate, c4),
                                                inputProfile));
    ASSERT_FALSE (Measure::sameHarmonicProfile (
        Measure::harmonicProfile (toneOf ({ 1.0, 1 / 2.0, 1 / 3.0, 1 / 4.0, 1 / 5.0, 1 / 6.0 }, c4, rate), 0, 0, 4096, rate, c4),
        inputProfile));

    // Timing from the clock rules: the clock starts in the block that completes the
    // first (pitched) window; the delay cycle of 4 steps ends in the block that takes
    // the position to 4 steps; the play cycle starts at the next block, and its step j
    // fires at the first block boundary at or after j steps.
    const int64_t step = std::llround (60.0 / 100.0 * rate / 2.0);
    const int64_t clockBlock = 1023 / block;
    const int64_t playStart = (clockBlock + ceilDiv (4 * step, block)) * block;
    auto stepTime = [&] (int j) { return playStart + ceilDiv (j * step, block) * block; };

    // Row 1 with the defaults and Chaos 0: 60 stop 62 stop 64 stop 65 stop.
    const int expectedNotes[] = { 60, 62, 64, 65 };
    for (int n = 0; n < 4; ++n)
    {
        SCOPED_TRACE ("note " + std::to_string (expectedNotes[n]));
        const int64_t onsetExpected = stepTime (2 * n);
        ASSERT_LT (onsetExpected + step, output.getNumSamples());

        // Silent before the note (the previous step stopped the voice, its short release is over).
        EXPECT_LT (Measure::peak (output, (int) onsetExpected - block / 2, block / 2 - 1), 1e-4f);
        const int onset = Measure::firstSampleAbove (output, (int) onsetExpected - block / 2, 1e-4f);
        EXPECT_GE (onset, onsetExpected);
        EXPECT_LT (onset, onsetExpected + 32);

        // Right pitch: the captured A3 transposed to the note. The cut carries part of a
        // vibrato swing and the loop seam is not a whole number of periods, so allow a
        // quarter of a semitone; a neighbouring note would be four times as far.
        const double measured = Measure::fundamental (output, 0, (int) onsetExpected + 2048, 4096, rate);
        ASSERT_GT (measured, 0.0);
        EXPECT_NEAR (Measure::semitonesBetween (measured, Signals::noteFrequency (inputNote)),
                     expectedNotes[n] - inputNote, 0.25);

        // In the input's timbre: its harmonics in the input's proportions.
        const auto profile = Measure::harmonicProfile (output, 0, (int) onsetExpected + 2048, 4096, rate, measured);
        EXPECT_TRUE (Measure::sameHarmonicProfile (profile, inputProfile))
            << "the note has " << describe (profile) << ", the input " << describe (inputProfile);

        // The stop step ends the note: silence once the release is over.
        const int64_t stopTime = stepTime (2 * n + 1);
        EXPECT_GT (Measure::peak (output, (int) stopTime - 1024, 512), 0.01f);
        EXPECT_LT (Measure::peak (output, (int) (stopTime + 0.05 * rate), 1024), 1e-4f);
    }

    // Two seconds of input: the play cycle after the one that heard it plays on without
    // pitch, and with Reps 1 the melody stops when it ends; nothing sounds after that.
    const int64_t cycle = 8 * step;
    const int64_t secondPlayStart = playStart + ceilDiv (cycle, block) * block;
    const int64_t thirdStart = secondPlayStart + ceilDiv (cycle, block) * block;
    EXPECT_GT (Measure::peak (output, (int) secondPlayStart, (int) step), 0.01f);
    const int64_t quietFrom = thirdStart + (int64_t) (0.05 * rate);
    ASSERT_LT (quietFrom, output.getNumSamples());
    EXPECT_LT (Measure::peak (output, (int) quietFrom, output.getNumSamples() - (int) quietFrom), 1e-5f);
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, CounterMelodyThroughHost,
                          ::testing::Values (Case { 44100.0, 64 }, Case { 44100.0, 512 }, Case { 44100.0, 4096 },
                                             Case { 48000.0, 64 }, Case { 48000.0, 512 }, Case { 48000.0, 4096 }),
                          [] (const auto& testInfo) {
                              return std::to_string ((int) testInfo.param.rate) + "Hz_" + std::to_string (testInfo.param.block);
                          });
