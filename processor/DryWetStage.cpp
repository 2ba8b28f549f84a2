/*
 * Mixes a block's processed samples with a copy of its unprocessed samples taken just before.
 * prepare sizes the dry copy and resets both gain ramps, and the two setters recompute the gain
 * targets through update. Each block must call pushDrySamples before mixWetSamples: the push
 * stores the dry samples and their count in pushedSamples, and the mix reads both.
 */
#include "processor/DryWetStage.h"

#include <algorithm>
#include <cmath>

namespace
{
// At 44.1 kHz a ramp lasts 0.05 × 44100 = 2205 samples.
constexpr double rampSeconds = 0.05;
}

DryWetStage::DryWetStage()
{
    // update runs before the resets because a reset jumps each smoother straight to its target, so
    // the stage starts at mix 1 (dry 0, wet 1) with no ramp.
    update();
    dryVolume.reset (sampleRate, rampSeconds);
    wetVolume.reset (sampleRate, rampSeconds);
}

void DryWetStage::prepare (double newSampleRate, int maximumBlockSize, int numChannels)
{
    sampleRate = newSampleRate;
    // There is at least one channel and one sample, so the copies below have room even when given
    // zero sizes; the old content is not kept.
    dry.setSize (std::max (numChannels, 1), std::max (maximumBlockSize, 1), false, false, true);
    // No dry samples count as pushed until the next push, so a mix before then adds nothing stale.
    pushedSamples = 0;
    update();
    dryVolume.reset (sampleRate, rampSeconds);
    wetVolume.reset (sampleRate, rampSeconds);
}

void DryWetStage::setMixingRule (MixingRule newRule)
{
    rule = newRule;
    update();
}

void DryWetStage::setWetMixProportion (float proportion)
{
    // 1.3 becomes 1 and -0.2 becomes 0.
    mix = juce::jlimit (0.0f, 1.0f, proportion);
    update();
}

// Worked at mix 0.25: balanced gives dry 2 × min(0.5, 0.75) = 1 and wet 2 × min(0.5, 0.25) = 0.5;
// linear gives 0.75 and 0.25. At mix 0.5, sin3dB gives both sin(π/4) ≈ 0.707 and sin6dB gives both
// 0.5.
void DryWetStage::update()
{
    // The framework's gain laws, in its arithmetic.
    float dryValue = 0.0f, wetValue = 0.0f;
    const double pi = juce::MathConstants<double>::pi;
    switch (rule)
    {
        case MixingRule::balanced:
            dryValue = 2.0f * std::min (0.5f, 1.0f - mix);
            wetValue = 2.0f * std::min (0.5f, mix);
            break;
        case MixingRule::linear:
            dryValue = 1.0f - mix;
            wetValue = mix;
            break;
        case MixingRule::sin3dB:
            dryValue = (float) std::sin (0.5 * pi * (1.0 - mix));
            wetValue = (float) std::sin (0.5 * pi * mix);
            break;
        case MixingRule::sin4p5dB:
            dryValue = (float) std::pow (std::sin (0.5 * pi * (1.0 - mix)), 1.5);
            wetValue = (float) std::pow (std::sin (0.5 * pi * mix), 1.5);
            break;
        case MixingRule::sin6dB:
            dryValue = (float) std::pow (std::sin (0.5 * pi * (1.0 - mix)), 2.0);
            wetValue = (float) std::pow (std::sin (0.5 * pi * mix), 2.0);
            break;
        case MixingRule::squareRoot3dB:
            dryValue = std::sqrt (1.0f - mix);
            wetValue = std::sqrt (mix);
            break;
        case MixingRule::squareRoot4p5dB:
            dryValue = (float) std::pow (std::sqrt (1.0 - mix), 1.5);
            wetValue = (float) std::pow (std::sqrt (mix), 1.5);
            break;
        // The remaining rules take half the balanced gains, so mix 0.25 gives dry 0.5 and wet
        // 0.25.
        default:
            dryValue = std::min (0.5f, 1.0f - mix);
            wetValue = std::min (0.5f, mix);
            break;
    }
    // A target equal to the current one leaves a running ramp alone, so setting an unchanged mix
    // every block restarts nothing.
    dryVolume.setTargetValue (dryValue);
    wetVolume.setTargetValue (wetValue);
}

void DryWetStage::pushDrySamples (juce::dsp::AudioBlock<const float> drySamples)
{
    const int channels = std::min ((int) drySamples.getNumChannels(), dry.getNumChannels());
    // Pushing 600 samples into a 512-sample copy keeps 512, and only those are mixed later.
    pushedSamples = std::min ((int) drySamples.getNumSamples(), dry.getNumSamples());
    for (int c = 0; c < channels; ++c)
        std::copy (drySamples.getChannelPointer ((size_t) c), drySamples.getChannelPointer ((size_t) c) + pushedSamples,
                   dry.getWritePointer (c));
}

void DryWetStage::mixWetSamples (juce::dsp::AudioBlock<float> block)
{
    const int channels = std::min ((int) block.getNumChannels(), dry.getNumChannels());
    // Samples past the pushed count get no dry added.
    const int n = std::min ((int) block.getNumSamples(), pushedSamples);

    if (! wetVolume.isSmoothing() && ! dryVolume.isSmoothing())
    {
        // Steady gains: each sample is (wet * wetGain) + (dry * dryGain).
        const float wetGain = wetVolume.getTargetValue();
        const float dryGain = dryVolume.getTargetValue();
        for (int c = 0; c < channels; ++c)
        {
            float* out = block.getChannelPointer ((size_t) c);
            const float* in = dry.getReadPointer (c);
            // With both gains at 1, multiplying would leave the samples as they are, so only the
            // add is done.
            if (wetGain == 1.0f && dryGain == 1.0f)
                for (int i = 0; i < n; ++i)
                    out[i] += in[i];
            else
                for (int i = 0; i < n; ++i)
                {
                    const float wet = out[i] * wetGain;
                    const float scaledDry = in[i] * dryGain;
                    out[i] = wet + scaledDry;
                }
        }
        // Channels of the block beyond the dry ones are only scaled.
        for (int c = channels; c < (int) block.getNumChannels(); ++c)
            if (wetGain != 1.0f)
                juce::FloatVectorOperations::multiply (block.getChannelPointer ((size_t) c), wetGain,
                                                       (int) block.getNumSamples());
        return;
    }

    // A gain on its ramp: one value per sample, taken in the framework's order
    // (the whole block's wet values, then the dry ones).
    block.multiplyBy (wetVolume);
    // The wet pass above advanced the wet ramp once per sample of the whole block; the dry ramp
    // advances once for each of the n mixed samples.
    for (int i = 0; i < n; ++i)
    {
        // One dry gain per sample index, shared by every channel, so the channels stay on the same
        // point of the ramp.
        const float scaler = dryVolume.getNextValue();
        for (int c = 0; c < channels; ++c)
            block.getChannelPointer ((size_t) c)[i] += dry.getReadPointer (c)[i] * scaler;
    }
}
