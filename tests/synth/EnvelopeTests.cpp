#include "synth/Envelope.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
// The envelope must give exactly what the framework's ADSR gives, whatever the
// settings, the moments of note-on, note-off, reset and parameter changes, and
// however its values are taken (one by one or in runs of any length).
struct EnvelopeCase
{
    std::string name;
    double sampleRate;
    juce::ADSR::Parameters parameters;
    // (sample, action) in order; action 0 note on, 1 note off, 2 reset, 3 new parameters.
    std::vector<std::pair<int, int>> events;
    juce::ADSR::Parameters changed {};
};

std::ostream& operator<<(std::ostream& os, const EnvelopeCase& c) { return os << c.name; }

class EnvelopeMatchesAdsr : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P (EnvelopeMatchesAdsr, ValueForValueInRunsOfAnyLength)
{
    const auto& c = GetParam();
    const int total = (int) (c.sampleRate * 1.5);

    // Told the settings again before every run, as a voice is before every
    // block: the framework's envelope then works its rates out again (in a
    // release, from the sustain level rather than the level at note-off).
    for (bool toldEveryRun : { false, true })
    for (int longestRun : { 1, 7, 256, 4096 })
    {
        SCOPED_TRACE ("runs up to " + std::to_string (longestRun) + (toldEveryRun ? ", told every run" : ""));
        auto current = c.parameters;
        juce::ADSR reference;
        Envelope envelope;
        reference.setSampleRate (c.sampleRate);
        envelope.setSampleRate (c.sampleRate);
        reference.setParameters (c.parameters);
        envelope.setParameters (c.parameters);

        std::mt19937 rng (17);
        std::vector<float> run ((size_t) longestRun);
        size_t nextEvent = 0;
        int t = 0;
        while (t < total)
        {
            while (nextEvent < c.events.size() && c.events[nextEvent].first <= t)
            {
                switch (c.events[nextEvent].second)
                {
                    case 0: reference.noteOn(); envelope.noteOn(); break;
                    case 1: reference.noteOff(); envelope.noteOff(); break;
                    case 2: reference.reset(); envelope.reset(); break;
                    default: reference.setParameters (c.changed); envelope.setParameters (c.changed); current = c.changed; break;
                }
                ++nextEvent;
            }
            ASSERT_EQ (envelope.isActive(), reference.isActive()) << "at sample " << t;

            int n = 1 + (int) (rng() % (unsigned) longestRun);
            n = std::min (n, total - t);
            if (nextEvent < c.events.size())
                n = std::min (n, c.events[nextEvent].first - t);
            if (toldEveryRun)
            {
                reference.setParameters (current);
                envelope.setParameters (current);
            }
            envelope.fill (run.data(), n);
            for (int i = 0; i < n; ++i)
            {
                const float expected = reference.getNextSample();
                ASSERT_EQ (run[(size_t) i], expected) << "at sample " << t + i;
            }
            t += n;
        }
    }
}

std::vector<EnvelopeCase> envelopeCases()
{
    const juce::ADSR::Parameters plain { 0.1f, 0.1f, 0.6f, 0.8f };
    const std::vector<std::pair<int, int>> noteAndRelease { { 0, 0 }, { 30000, 1 } };
    return {
        { "attack decay sustain release", 48000.0, plain, noteAndRelease },
        { "no attack", 44100.0, { 0.0f, 0.2f, 0.3f, 0.5f }, noteAndRelease },
        { "no attack no decay", 44100.0, { 0.0f, 0.0f, 0.7f, 0.3f }, noteAndRelease },
        { "full sustain", 8000.0, { 0.01f, 0.3f, 1.0f, 0.05f }, noteAndRelease },
        { "zero sustain", 384000.0, { 0.002f, 0.01f, 0.0f, 1.0f }, noteAndRelease },
        { "no release", 48000.0, { 0.05f, 0.05f, 0.5f, 0.0f }, noteAndRelease },
        { "released during attack", 48000.0, { 1.0f, 0.1f, 0.5f, 0.2f }, { { 0, 0 }, { 9000, 1 } } },
        { "released during decay", 44100.0, { 0.01f, 1.0f, 0.2f, 0.3f }, { { 0, 0 }, { 9000, 1 } } },
        { "note on again during release", 48000.0, plain, { { 0, 0 }, { 20000, 1 }, { 25000, 0 }, { 50000, 1 } } },
        { "reset mid note", 48000.0, plain, { { 0, 0 }, { 7000, 2 }, { 9000, 0 }, { 40000, 1 } } },
        { "settings changed while sounding", 48000.0, plain,
          { { 0, 0 }, { 2000, 3 }, { 30000, 1 }, { 31000, 3 } }, { 0.0f, 0.02f, 0.9f, 0.01f } },
        { "settings that end the decay at once", 44100.0, { 0.001f, 0.5f, 0.1f, 0.5f },
          { { 0, 0 }, { 3000, 3 }, { 40000, 1 } }, { 0.001f, 0.0f, 0.95f, 0.5f } },
        // A decay that stays in one binade down to its limit, for tens of
        // thousands of steps.
        { "sustain just under full after a long decay", 96000.0, { 0.005f, 0.9f, 0.99f, 0.5f },
          { { 0, 0 }, { 100000, 1 } } },
        // Ramps of hundreds of thousands of steps, through many binades.
        { "slowest ramps at the highest rate", 384000.0, { 1.0f, 1.0f, 0.37f, 5.0f },
          { { 0, 0 }, { 390000, 1 } } },
    };
}

INSTANTIATE_TEST_SUITE_P (Settings, EnvelopeMatchesAdsr, ::testing::ValuesIn (envelopeCases()),
                          [] (const auto& testInfo) { return testNameFrom (testInfo.param.name); });

// The ramps' closed form against the plain recurrence, over values and rates of
// every scale, with rates that round to nothing, that round as a tie, and
// limits anywhere in reach.
TEST (EnvelopeRamp, ClosedFormStepsEqualThePlainRecurrence)
{
    std::mt19937 rng (2026);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::vector<float> out (400);
    int stepsTaken = 0;
    for (int trial = 0; trial < 20000; ++trial)
    {
        SCOPED_TRACE ("trial " + std::to_string (trial));
        const bool falling = trial % 2 == 0;
        const float start = (float) std::pow (10.0, -6.0 + 6.5 * unit (rng)); // 1e-6 ... 3
        const float ulp = std::nextafter (start, 10.0f) - start;
        float rate = 0.0f;
        switch (trial % 5)
        {
            case 0: rate = 0.3f * ulp; break;                // rounds to no change at all
            case 1: rate = 2.5f * ulp; break;                // a tie: rounds to even
            default: rate = (float) (start * std::pow (10.0, -7.0 * unit (rng))); break;
        }
        float limit = 0.0f;
        if (falling)
            limit = trial % 3 == 0 ? 0.0f : (float) (start * unit (rng));
        else
            limit = trial % 3 == 0 ? 1.0f : (float) (start * (1.0 + unit (rng)));
        const int n = 1 + (int) (rng() % 400);

        float value = start;
        const int steps = envelopedetail::steadyRun (value, rate, falling, limit, out.data(), n);
        ASSERT_GE (steps, 0);
        ASSERT_LE (steps, n);
        stepsTaken += steps;

        float plain = start;
        for (int k = 0; k < steps; ++k)
        {
            plain = falling ? plain - rate : plain + rate;
            ASSERT_EQ (out[(size_t) k], plain) << "step " << k << " of " << steps << ", start " << start << ", rate " << rate;
            if (falling)
                ASSERT_GT (plain, limit);
            else
                ASSERT_LT (plain, limit);
        }
        ASSERT_EQ (value, plain);
    }
    // Most ramps are long stretches of one binade: the closed form must carry them.
    EXPECT_GT (stepsTaken, 20000 * 50);
}
} // namespace
