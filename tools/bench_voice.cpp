// Cost of one sounding SynthVoice: per rendered sample (loop seams included),
// and per note start from a 3072-sample stereo sound at several shifts once the
// note's sound is cached (bench_synth measures building it).
#include "synth/SynthSound.h"
#include "synth/SynthVoice.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Channel 1's first sine is shifted by one radian, so the two channels differ.
juce::AudioBuffer<float> makeSound()
{
    juce::AudioBuffer<float> sound (2, 3072);
    for (int i = 0; i < sound.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            sound.setSample (ch, i, std::sin (0.0647f * (float) i + (float) ch) + 0.3f * std::sin (0.1294f * (float) i));
    return sound;
}

struct OneVoice
{
    OneVoice()
    {
        // The synthesiser takes ownership of the voice and the sound. The raw pointer is kept only
        // to call the voice directly.
        synth.addVoice (voice = new SynthVoice());
        synth.addSound (new SynthSound());
        synth.setCurrentPlaybackSampleRate (sampleRate);
        voice->prepare (sampleRate, blockSize, 2);
        voice->setEnvelope (0.01f, 0.1f, 1.0f, 0.8f);
        // The constructor body runs after all members exist, so `sound`, declared below, is
        // already filled here.
        voice->setSource (sound, 60);
    }
    juce::AudioBuffer<float> sound = makeSound();
    juce::Synthesiser synth;
    SynthVoice* voice = nullptr;
};

void renderPerSample (benchmark::State& state)
{
    OneVoice one;
    // The note is started once and never released. Each iteration renders further into the same
    // held note, so loop seams fall inside the timed blocks.
    one.synth.noteOn (1, 60 + (int) state.range (0), 1.0f);
    juce::AudioBuffer<float> out (2, blockSize);
    for (auto _ : state)
    {
        out.clear();
        one.voice->renderNextBlock (out, 0, blockSize);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    // Counting samples rather than blocks makes the report a per-sample rate.
    state.SetItemsProcessed (state.iterations() * blockSize);
}

void startNote (benchmark::State& state)
{
    OneVoice one;
    const int note = 60 + (int) state.range (0);
    for (auto _ : state)
    {
        // This calls the voice directly each iteration, bypassing the synthesiser's note handling.
        // 8192 is the centred 14-bit pitch-wheel position.
        one.voice->startNote (note, 1.0f, one.synth.getSound (0).get(), 8192);
        benchmark::ClobberMemory();
    }
}
}

BENCHMARK (renderPerSample)->Arg (0)->Arg (-24)->Unit (benchmark::kNanosecond);
BENCHMARK (startNote)->Arg (0)->Arg (-12)->Arg (-24)->Arg (-48)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
