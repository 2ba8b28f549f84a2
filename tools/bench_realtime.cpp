// Real-time figures of the processor, driven directly block by block:
//   mean cost over the demo phrase (48 kHz stereo, 512-sample blocks, 5 voices),
//   the worst single block over a matrix of pitch settings (128-sample blocks,
//   Tempo 999, Feel 2x, 5 voices starting together; a sung tone the same on
//   both channels, and one that differs between them), and the heap memory one
//   instance holds after prepare at 44.1 and 192 kHz.
// Build in Release; run build/tools/bench_realtime. A block's time is the fastest of
// three runs of the same seeded session, in thread CPU time; the mean cost is
// the fastest of several whole renders (BENCH_RUNS, default 40: the machine may be busy or slow for a while).
#include "processor/PluginProcessor.h"
#include "tools/host/Signals.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace
{
std::atomic<long long> liveBytes { 0 };
}

namespace
{
void* countedAllocate (std::size_t size)
{
    void* p = std::malloc (size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    liveBytes += (long long) malloc_usable_size (p);
    return p;
}

void countedFree (void* p) noexcept
{
    if (p != nullptr)
        liveBytes -= (long long) malloc_usable_size (p);
    std::free (p);
}
}

void* operator new (std::size_t size) { return countedAllocate (size); }
void* operator new[] (std::size_t size) { return countedAllocate (size); }
void operator delete (void* p) noexcept { countedFree (p); }
void operator delete[] (void* p) noexcept { countedFree (p); }
void operator delete (void* p, std::size_t) noexcept { countedFree (p); }
void operator delete[] (void* p, std::size_t) noexcept { countedFree (p); }

namespace
{
// Thread CPU time, so that other processes on the machine do not count.
double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1e-9 * (double) now.tv_nsec;
}

struct PlayHead : juce::AudioPlayHead
{
    double bpm = 100.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }
};

void set (Velisto_v3AudioProcessor& p, const char* id, float plain)
{
    auto* parameter = p.getParameters().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

struct Result
{
    double seconds = 0.0, worstBlock = 0.0;
    std::vector<double> blockSeconds;
};

// Renders the input block by block. With timeBlocks, every block is timed on
// its own in thread CPU time; without, only the total of the blocks counts,
// read from a cheaper clock (see below), for a mean figure.
Result render (Velisto_v3AudioProcessor& processor, const juce::AudioBuffer<float>& input, int block, bool timeBlocks = true)
{
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    Result result;
    if (! timeBlocks)
    {
        // The block is filled outside the timing, right before it is
        // processed, so its samples are as warm in the cache as a host's
        // freshly written buffer; the steady clock costs a few tens of
        // nanoseconds a reading, where thread CPU time needs a system call.
        using Clock = std::chrono::steady_clock;
        Clock::duration total {};
        for (int start = 0; start + block <= input.getNumSamples(); start += block)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input, ch, start, block);
            const auto t0 = Clock::now();
            processor.processBlock (buffer, midi);
            total += Clock::now() - t0;
        }
        result.seconds = std::chrono::duration<double> (total).count();
        return result;
    }
    for (int start = 0; start + block <= input.getNumSamples(); start += block)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, start, block);
        const auto builtBefore = processor.getRenditionCache().builtOnDemand;
        const auto lengthBefore = processor.getRenditionCache().lengthBuiltOnDemand;
        const double t0 = threadSeconds();
        processor.processBlock (buffer, midi);
        const double took = threadSeconds() - t0;
        result.seconds += took;
        if (took > result.worstBlock && std::getenv ("BENCH_VERBOSE") != nullptr)
            std::printf ("    block at %.3f s: %.3f ms, timbre note %d, cycle position %lld of %d steps, %lld sounds built (%lld samples)\n",
                         start / processor.getSampleRate(), took * 1e3, processor.getTimbreNote(),
                         (long long) processor.getCyclePosition(), processor.getCycleSteps(),
                         processor.getRenditionCache().builtOnDemand - builtBefore,
                         processor.getRenditionCache().lengthBuiltOnDemand - lengthBefore);
        result.worstBlock = std::max (result.worstBlock, took);
        result.blockSeconds.push_back (took);
    }
    return result;
}

void meanCost()
{
    const double rate = 48000.0;
    const auto input = Signals::demoPhrase (rate, 2);
    double best = 1e9;
    const int runs = std::getenv ("BENCH_RUNS") != nullptr ? std::max (1, std::atoi (std::getenv ("BENCH_RUNS"))) : 40;
    for (int run = 0; run < runs; ++run)
    {
        Velisto_v3AudioProcessor processor;
        PlayHead playHead;
        processor.setPlayHead (&playHead);
        processor.setRateAndBufferSizeDetails (rate, 512);
        processor.prepareToPlay (rate, 512);
        set (processor, "Voices", 5);
        best = std::min (best, render (processor, input, 512, false).seconds);
    }
    const double audioSeconds = input.getNumSamples() / rate;
    std::printf ("mean cost: demo phrase, 48 kHz stereo, 512-sample blocks, 5 voices: %.0f x real time (%.4f %% of a core)\n",
                 audioSeconds / best, 100.0 * best / audioSeconds);
}

void worstBlock()
{
    const double rate = 48000.0;
    const int block = 128;
    // A steady sung C5 (note 72) for the timbre, long enough for several cycles:
    // the same on both channels (a mono signal on a stereo track), and with
    // the right channel a little quieter (a true stereo source).
    const auto sameChannels = Signals::harmonicTone (523.25, 12.0, rate, 2, 0.3f, 4.0);
    auto distinctChannels = sameChannels;
    distinctChannels.applyGain (1, 0, distinctChannels.getNumSamples(), 0.9f);

    // Pools from four octaves below to four octaves above the captured note.
    struct Pitch { int root, octave, range; const char* what; };
    const Pitch matrix[] = {
        { 0, 2, 4, "48 to 1 below" },
        { 0, 6, -4, "0 to 47 below" },
        { 0, 4, 4, "24 below to 23 above" },
        { 0, 8, -4, "24 above to 23 below" },
        { 0, 6, 4, "0 to 47 above" },
        { 0, 8, 4, "24 to 55 above" },
    };
    double worstOverall = 0.0;
    for (bool longCycles : { false, true })
      for (bool distinct : { false, true })
        for (const auto& pitch : matrix)
        {
            if (distinct && ! longCycles)
                continue; // short cycles capture nothing either way
            const auto& input = distinct ? distinctChannels : sameChannels;
            if (const char* only = std::getenv ("BENCH_ONLY"); only != nullptr && juce::String (pitch.what) != only)
                continue;
            // The same seeded session three times: a block that is slow in every
            // run is slow; one slow in a single run met other work on the machine.
            std::vector<double> fastest;
            for (int run = 0; run < 3; ++run)
            {
                Velisto_v3AudioProcessor processor;
                processor.setSequencerSeed (2024);
                PlayHead playHead;
                playHead.bpm = 999.0;
                processor.setPlayHead (&playHead);
                processor.setRateAndBufferSizeDetails (rate, block);
                processor.prepareToPlay (rate, block);
                for (auto [id, value] : { std::pair { "Voices", 5.0f }, { "Offset", 0.0f }, { "Feel", 2.0f }, { "Chaos", 1.0f },
                                          { "Root", (float) pitch.root }, { "Octave", (float) pitch.octave }, { "Range", (float) pitch.range } })
                    set (processor, id, value);
                if (longCycles)
                {
                    // Cycles long enough to hold the six analysis windows a capture needs.
                    set (processor, "TimeSignatureTop", 32);
                    set (processor, "Delay", 32);
                }
                const auto result = render (processor, input, block);
                if (fastest.empty())
                    fastest = result.blockSeconds;
                for (size_t i = 0; i < fastest.size() && i < result.blockSeconds.size(); ++i)
                    fastest[i] = std::min (fastest[i], result.blockSeconds[i]);
            }
            Result result;
            result.worstBlock = fastest.empty() ? 0.0 : *std::max_element (fastest.begin(), fastest.end());
            worstOverall = std::max (worstOverall, result.worstBlock);
            std::printf ("  %-28s %s%s: worst block %.3f ms (%.1f %% of its %.2f ms)\n", pitch.what,
                         longCycles ? "64-step cycles" : "8-step cycles ", distinct ? ", true stereo" : "",
                         result.worstBlock * 1e3, 100.0 * result.worstBlock / (block / rate), 1e3 * block / rate);
        }
    std::printf ("worst block: 128 samples at 48 kHz, Tempo 999, Feel 2x, 5 voices together: %.3f ms, %.1f %% of real time\n",
                 worstOverall * 1e3, 100.0 * worstOverall / (block / rate));
}

void memory()
{
    for (double rate : { 44100.0, 192000.0 })
    {
        const long long before = liveBytes.load();
        auto* processor = new Velisto_v3AudioProcessor();
        processor->setRateAndBufferSizeDetails (rate, 512);
        processor->prepareToPlay (rate, 512);
        const long long held = liveBytes.load() - before;
        std::printf ("memory: one instance after prepare at %.1f kHz holds %.2f MB of heap\n", rate / 1000.0, held / 1048576.0);
        delete processor;
    }
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    const juce::String only = argc > 1 ? argv[1] : "";
    if (only.isEmpty() || only == "memory") memory();
    if (only.isEmpty() || only == "mean") meanCost();
    if (only.isEmpty() || only == "worst") worstBlock();
    return 0;
}
