#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// The output's dry/wet mix: what juce::dsp::DryWetMixer<float> computes with no
// wet latency, sample for sample (the same gains, the same 50 ms linear ramps
// when the mix moves, the same roundings in the same order), for the way the
// processor uses it: each block's dry samples are pushed and then mixed into
// the same block. Where the framework multiplies every sample by each gain
// and adds in separate passes, this does one pass, and multiplies by neither
// gain where it is exactly 1 (both are, at a mix of 0.5 with the balanced
// rule): a product with 1 is the sample itself.
class DryWetStage
{
public:
    using MixingRule = juce::dsp::DryWetMixingRule;

    DryWetStage();

    void prepare (double sampleRate, int maximumBlockSize, int numChannels);
    void setMixingRule (MixingRule rule);
    // 0 (dry) ... 1 (wet); values outside are limited.
    void setWetMixProportion (float proportion);

    // The dry samples of the next block (at most the prepared size and channels).
    void pushDrySamples (juce::dsp::AudioBlock<const float> drySamples);
    // Scales the block (the wet samples) and adds the pushed dry samples,
    // each scaled by its gain; the block has the pushed block's size.
    void mixWetSamples (juce::dsp::AudioBlock<float> block);

private:
    void update();

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> dryVolume, wetVolume;
    juce::AudioBuffer<float> dry;
    int pushedSamples = 0;
    float mix = 1.0f;
    MixingRule rule = MixingRule::linear;
    double sampleRate = 44100.0;
};
