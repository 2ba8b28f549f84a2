// Cost of one pitch-tracker step on a full analysis window, the work the audio
// thread does once per 1024 input samples.
//
//   g++ -std=c++17 -O2 -I. analysis/PitchDetector.cpp tools/bench_pitch.cpp -lbenchmark -lpthread -o bench_pitch

#include "analysis/PitchDetector.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int windowSize = 1024;
constexpr double twoPi = 6.283185307179586;

// A sung-like tone: 220 Hz with decaying harmonics, a little vibrato and breath noise.
std::vector<double> sungTone (double sampleRate)
{
    std::vector<double> x (windowSize);
    unsigned noise = 12345u;
    double phase = 0.0;
    for (int i = 0; i < windowSize; ++i)
    {
        const double f = 220.0 * (1.0 + 0.01 * std::sin (twoPi * 5.5 * i / sampleRate));
        phase += twoPi * f / sampleRate;
        double v = 0.0;
        for (int h = 1; h <= 8; ++h)
            v += std::sin (h * phase + 0.7 * h) / (h * h);
        noise = noise * 1664525u + 1013904223u;
        v += 0.01 * (static_cast<double> (noise >> 8) / 16777216.0 - 0.5);
        // The audio thread hands the tracker single-precision samples.
        x[static_cast<size_t> (i)] = static_cast<float> (0.4 * v);
    }
    return x;
}

void trackOneWindow (benchmark::State& state)
{
    const auto window = sungTone (44100.0);
    PitchTracker tracker;
    double pitch = 0.0;
    for (auto _ : state)
    {
        pitch = tracker.track (window.data(), 0, windowSize);
        benchmark::DoNotOptimize (pitch);
    }
    state.counters["pitch_hz"] = pitch;
}
BENCHMARK (trackOneWindow)->Unit (benchmark::kMicrosecond);

// The audio thread takes the window in as it comes, and the block that
// completes it pays only for the estimate's rest. At 192 kHz the tone is too
// low for one window: the estimate goes through its levels and finds none.
void estimateWholeWindow (benchmark::State& state)
{
    const auto tone = sungTone ((double) state.range (0));
    const std::vector<float> window (tone.begin(), tone.end());
    PitchWindow taken;
    taken.append (window.data(), windowSize);
    PitchScratch scratch;
    double pitch = 0.0;
    for (auto _ : state)
    {
        pitch = taken.estimate (scratch);
        benchmark::DoNotOptimize (pitch);
    }
    state.counters["pitch_hz"] = pitch;
}
BENCHMARK (estimateWholeWindow)->Arg (44100)->Arg (192000)->Unit (benchmark::kMicrosecond);

void takeInWindow (benchmark::State& state)
{
    const auto tone = sungTone (44100.0);
    const std::vector<float> window (tone.begin(), tone.end());
    PitchWindow taken;
    for (auto _ : state)
    {
        taken.clear();
        for (int start = 0; start < windowSize; start += 16)
            taken.append (window.data() + start, 16);
        benchmark::DoNotOptimize (taken);
    }
}
BENCHMARK (takeInWindow)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
