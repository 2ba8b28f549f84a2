// Cost of the work one note start does in a synth voice: resampling a
// 3072-sample stereo sound to the note and searching its loop point, in full
// and screened.
#include "synth/RenditionCache.h"
#include "synth/SoundTransforms.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int soundLength = 3072;
constexpr int rootNote = 60;
constexpr double pi = 3.14159265358979323846;

// A voice-like stereo sound: a few harmonics with a slow swell, the two
// channels slightly different.
std::vector<std::vector<float>> makeStereoSound()
{
    std::vector<std::vector<float>> sound (2, std::vector<float> (soundLength));
    for (int t = 0; t < soundLength; ++t)
    {
        const double phase = 2.0 * pi * t / 97.3;
        const double swell = 0.6 + 0.4 * std::sin (2.0 * pi * t / soundLength);
        sound[0][(size_t) t] = (float) (swell * (std::sin (phase) + 0.5 * std::sin (2 * phase) + 0.25 * std::sin (3 * phase)));
        sound[1][(size_t) t] = (float) (swell * (std::sin (phase + 0.3) + 0.4 * std::sin (2 * phase + 0.1)));
    }
    return sound;
}

// The stereo sound resampled to a note, as each note start does it.
struct Transposition
{
    explicit Transposition (int semitones)
        : source (makeStereoSound()),
          ratio (transpositionRatio (semitones)),
          length (transposedLength (soundLength, rootNote, semitones)),
          transposed (2, std::vector<float> ((size_t) length))
    {
    }

    void run()
    {
        for (size_t c = 0; c < 2; ++c)
            transposeChannel (source[c].data(), soundLength, ratio, transposed[c].data(), length);
    }

    std::vector<std::vector<float>> source;
    float ratio;
    int length;
    std::vector<std::vector<float>> transposed;
    const float* channels[2] = { transposed[0].data(), transposed[1].data() };
};

void noteStart (benchmark::State& state)
{
    Transposition note ((int) state.range (0));
    for (auto _ : state)
    {
        note.run();
        benchmark::DoNotOptimize (findLoopPoint (note.channels, 2, note.length));
        benchmark::ClobberMemory();
    }
    state.counters["samples"] = note.length;
}

// The same with the screened search the plug-in uses: scratch and guide
// prepared once, as prepare() does.
void screenedNoteStart (benchmark::State& state)
{
    Transposition note ((int) state.range (0));
    std::vector<float> guide ((size_t) note.length / 4 + 1);
    CorrelationScratch scratch;
    scratch.reserve (LoopPointSearch::searchWidthFor (note.length));
    LoopPointSearch search;
    search.reserve (note.length, &scratch);

    for (auto _ : state)
    {
        note.run();
        search.begin (note.channels, 2, note.length, guide.data());
        long long unlimited = 1LL << 62;
        search.advance (unlimited);
        benchmark::DoNotOptimize (search.loopPoint());
        benchmark::ClobberMemory();
    }
    state.counters["samples"] = note.length;
}

// All the work of one rendition: the guide, the screened search and the
// stored stream. Each iteration is a new timbre, so nothing comes from the
// cache.
void renditionOnDemand (benchmark::State& state)
{
    const int semitones = (int) state.range (0);
    const auto source = makeStereoSound();
    juce::AudioBuffer<float> timbre (2, soundLength);
    for (int c = 0; c < 2; ++c)
        timbre.copyFrom (c, 0, source[(size_t) c].data(), soundLength);

    RenditionCache cache;
    RenditionCache::Limits limits;
    limits.arenaFloats = 2560 * 1024;
    limits.longestSound = soundLength * 32;
    cache.prepare (limits);
    uint32_t generation = 0;
    for (auto _ : state)
    {
        const int id = cache.acquire ({ &timbre, rootNote, ++generation }, rootNote + semitones);
        cache.advance (1 << 24); // everything is due within this block
        benchmark::DoNotOptimize (cache.stream (id).first);
        cache.release (id);
    }
}

void transpositionOnly (benchmark::State& state)
{
    Transposition note ((int) state.range (0));
    for (auto _ : state)
    {
        note.run();
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (noteStart)->Arg (0)->Arg (-12)->Arg (-24)->Arg (-48)->Unit (benchmark::kMicrosecond);
BENCHMARK (screenedNoteStart)->Arg (0)->Arg (-12)->Arg (-24)->Arg (-48)->Unit (benchmark::kMicrosecond);
BENCHMARK (renditionOnDemand)->Arg (0)->Arg (-12)->Arg (-24)->Arg (-48)->Unit (benchmark::kMicrosecond);
BENCHMARK (transpositionOnly)->Arg (0)->Arg (-12)->Arg (-24)->Arg (-48)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
