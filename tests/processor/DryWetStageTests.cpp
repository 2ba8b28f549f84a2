#include "processor/DryWetStage.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

// The stage against the framework's mixer it stands in for: blocks of every
// size, mixes that move (so gains ramp, also across blocks and from one ramp
// into the next), a mix held at 0.5 (gains of exactly 1), at 0 and 1, a
// prepare in the middle, mono and stereo, every mixing rule.
TEST (DryWetStage, MixesExactlyLikeTheFrameworkMixer)
{
    using Rule = juce::dsp::DryWetMixingRule;
    const Rule rules[] = { Rule::linear, Rule::balanced, Rule::sin3dB, Rule::sin4p5dB, Rule::sin6dB,
                           Rule::squareRoot3dB, Rule::squareRoot4p5dB };
    std::mt19937 rng (12);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    for (int channels : { 1, 2 })
        for (auto rule : rules)
        {
            SCOPED_TRACE ("channels " + std::to_string (channels) + ", rule " + std::to_string ((int) rule));
            constexpr int maxBlock = 512;
            juce::dsp::DryWetMixer<float> framework;
            DryWetStage stage;
            const auto prepare = [&] (double rate) {
                framework.prepare ({ rate, (juce::uint32) maxBlock, (juce::uint32) channels });
                framework.setMixingRule (rule);
                stage.prepare (rate, maxBlock, channels);
                stage.setMixingRule (rule);
            };
            prepare (48000.0);

            juce::AudioBuffer<float> a (channels, maxBlock), b (channels, maxBlock);
            for (int block = 0; block < 400; ++block)
            {
                if (block == 200)
                    prepare (44100.0);
                const int n = 1 + (int) (rng() % maxBlock);
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < n; ++i)
                        a.setSample (c, i, sample (rng));
                b.makeCopyOf (a);
                auto blockA = juce::dsp::AudioBlock<float> (a).getSubBlock (0, (size_t) n);
                auto blockB = juce::dsp::AudioBlock<float> (b).getSubBlock (0, (size_t) n);
                framework.pushDrySamples (blockA);
                stage.pushDrySamples (blockB);

                // The wet signal replaces the dry one, as the voices do.
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < n; ++i)
                    {
                        const float wet = sample (rng);
                        a.setSample (c, i, wet);
                        b.setSample (c, i, wet);
                    }

                const int choice = (int) (rng() % 10);
                const float mix = choice < 4 ? 0.5f : choice == 4 ? 0.0f : choice == 5 ? 1.0f : (float) (rng() % 101) / 100.0f;
                if (block % 3 == 0)
                {
                    framework.setWetMixProportion (mix);
                    stage.setWetMixProportion (mix);
                }
                framework.mixWetSamples (blockA);
                stage.mixWetSamples (blockB);
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "block " << block << ", sample " << i;
            }
        }
}
