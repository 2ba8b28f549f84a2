// Cost of the work one note start does in a synth voice: resampling a
// 3072-sample stereo sound to the note and searching its loop point.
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

void noteStart (benchmark::State& state)
{
    const int semitones = (int) state.range (0);
    const auto source = makeStereoSound();
    const float ratio = transpositionRatio (semitones);
    const int length = transposedLength (soundLength, rootNote, semitones);

    std::vector<std::vector<float>> transposed (2, std::vector<float> ((size_t) length));
    const float* channels[2] = { transposed[0].data(), transposed[1].data() };

    for (auto _ : state)
    {
        for (size_t c = 0; c < 2; ++c)
            transposeChannel (source[c].data(), soundLength, ratio, transposed[c].data(), length);

        benchmark::DoNotOptimize (findLoopPoint (channels, 2, length));
        benchmark::ClobberMemory();
    }

    state.counters["samples"] = length;
}

void transpositionOnly (benchmark::State& state)
{
    const int semitones = (int) state.range (0);
    const auto source = makeStereoSound();
    const float ratio = transpositionRatio (semitones);
    const int length = transposedLength (soundLength, rootNote, semitones);
    std::vector<float> out ((size_t) length);

    for (auto _ : state)
    {
        for (size_t c = 0; c < 2; ++c)
            transposeChannel (source[c].data(), soundLength, ratio, out.data(), length);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (noteStart)->Arg (0)->Arg (-12)->Arg (-24)->Arg (-48)->Unit (benchmark::kMicrosecond);
BENCHMARK (transpositionOnly)->Arg (0)->Arg (-12)->Arg (-24)->Arg (-48)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
