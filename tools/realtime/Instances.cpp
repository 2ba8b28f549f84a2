/*
 * Measures what sixteen sessions cost when they share one process. compare first renders each
 * instance alone and sums the times, then renders the same sixteen interleaved block by block, as
 * a host would. It prints the ratio of the two totals and the worst block's summed time against
 * one block's deadline. runInstances builds the phrases once and calls compare for two settings.
 */
#include "tools/realtime/Instances.h"
#include "tools/realtime/Session.h"
#include "tools/host/Signals.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace Realtime
{
namespace
{
constexpr int instanceCount = 16;
constexpr double rate = 48000.0, seconds = 20.0;
constexpr int block = 128;

// Sixteen phrases: three notes each, from about 100 Hz up to 1 kHz, half of
// them true stereo.
std::vector<juce::AudioBuffer<float>> phrases()
{
    std::vector<juce::AudioBuffer<float>> made;
    for (int i = 0; i < instanceCount; ++i)
    {
        // Example: i = 15 starts at note 80.5, and its highest note is 84.5. Note lengths (0.7 to
        // 0.9 s) and gaps (0.1 to 0.14 s) cycle with i so that the phrases fall out of step; odd i
        // are true stereo.
        const double first = 43.0 + 2.5 * i;
        made.push_back (Signals::sungNotes ({ first, first + 4, first + 2 }, 0.7 + 0.05 * (i % 5), 0.1 + 0.02 * (i % 3),
                                            seconds, rate, 2, i % 2 == 1));
    }
    return made;
}

void compare (const char* what, double tempo, const std::vector<std::pair<std::string, float>>& settings,
              const std::vector<juce::AudioBuffer<float>>& inputs)
{
    // Every phrase is made `seconds` long, so the first one's length serves for all; a tail
    // shorter than one block is skipped.
    const int length = inputs.front().getNumSamples();
    const double deadline = block / rate;

    double alone = 0;
    for (int i = 0; i < instanceCount; ++i)
    {
        // The same 100 + i goes to both passes, so each instance alone and together differ only in
        // their company.
        Session session (rate, block, 2, tempo, settings, 100 + i);
        for (int start = 0; start + block <= length; start += block)
            alone += session.processBlockAt (inputs[(size_t) i], start);
    }

    std::vector<std::unique_ptr<Session>> sessions;
    for (int i = 0; i < instanceCount; ++i)
        sessions.push_back (std::make_unique<Session> (rate, block, 2, tempo, settings, 100 + i));
    double together = 0, worst = 0;
    for (int start = 0; start + block <= length; start += block)
    {
        double thisBlock = 0;
        for (int i = 0; i < instanceCount; ++i)
            thisBlock += sessions[(size_t) i]->processBlockAt (inputs[(size_t) i], start);
        together += thisBlock;
        // worst sums the sixteen instances' times in one block and is compared with a single
        // block's deadline, 128 / 48000 ≈ 2.667 ms.
        worst = std::max (worst, thisBlock);
    }
    std::printf ("instances, %s: 16 together cost %.3f s for %.0f s of audio, each alone summed %.3f s (%.2f x);"
                 " worst block of the sixteen %.3f ms, %.1f %% of its deadline (goal 50 %%)\n",
                 what, together, seconds, alone, together / alone, worst * 1e3, 100.0 * worst / deadline);
}
}

void runInstances()
{
    const auto inputs = phrases();
    compare ("defaults with 5 voices", 100.0, { { "Voices", 5.0f } }, inputs);
    compare ("tempo 140, feel 2x, octave 2, 5 voices", 140.0,
             { { "Voices", 5.0f }, { "Feel", 2.0f }, { "Octave", 2.0f }, { "Range", 2.0f } }, inputs);
}
}
