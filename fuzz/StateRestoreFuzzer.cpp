// Feeds arbitrary bytes to the processor's state restore. After every input each
// parameter must hold a finite plain value inside its range, and the audio path
// must still turn a sung tone into finite samples. Anything else aborts, and so
// does every fault the sanitizers see on the way.
#include "processor/PluginProcessor.h"
#include "tools/host/Signals.h"

#include <juce_events/juce_events.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 256;
constexpr int numBlocks = 16;

struct Harness
{
    Harness()
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.getStateInformation (defaultState);
    }

    // Every input starts from the same processor state, so that a crash found by
    // the fuzzer reproduces from its input file alone.
    void reset()
    {
        processor.setStateInformation (defaultState.getData(), (int) defaultState.getSize());
        processor.prepareToPlay (sampleRate, blockSize);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    Velisto_v3AudioProcessor processor;
    juce::MemoryBlock defaultState;
    const juce::AudioBuffer<float> tone = Signals::harmonicTone (220.0, (double) (blockSize * numBlocks) / sampleRate,
                                                                 sampleRate, 2);
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

Harness& harness()
{
    static Harness instance;
    return instance;
}

[[noreturn]] void fail (const juce::String& what)
{
    std::fprintf (stderr, "velisto_fuzz_state: %s\n", what.toRawUTF8());
    std::fflush (stderr);
    std::abort();
}

void checkParameters (Velisto_v3AudioProcessor& processor)
{
    auto& tree = processor.getParameters();
    for (auto* parameter : static_cast<juce::AudioProcessor&> (processor).getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            fail ("a parameter without a range");

        const auto* raw = tree.getRawParameterValue (ranged->paramID);
        if (raw == nullptr)
            fail ("no raw value for " + ranged->paramID);

        const float plain = raw->load();
        const auto& range = ranged->getNormalisableRange();
        if (! std::isfinite (plain) || plain < range.start || plain > range.end)
            fail (ranged->paramID + " holds " + juce::String (plain) + " outside ["
                  + juce::String (range.start) + ", " + juce::String (range.end) + "]");

        const float normalised = ranged->getValue();
        if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
            fail (ranged->paramID + " has normalised value " + juce::String (normalised));
    }
}

void checkAudioPath (Harness& h)
{
    for (int block = 0; block < numBlocks; ++block)
    {
        for (int ch = 0; ch < h.buffer.getNumChannels(); ++ch)
            h.buffer.copyFrom (ch, 0, h.tone, ch, block * blockSize, blockSize);
        h.midi.clear();
        h.processor.processBlock (h.buffer, h.midi);

        for (int ch = 0; ch < h.buffer.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (h.buffer.getSample (ch, i)))
                    fail ("sample " + juce::String (block * blockSize + i) + " of channel " + juce::String (ch)
                          + " is " + juce::String (h.buffer.getSample (ch, i)));
    }
}
}

// The entry points libFuzzer calls.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    harness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) INT_MAX)
        return 0;

    auto& h = harness();
    h.reset();
    h.processor.setStateInformation (data, (int) size);
    checkParameters (h.processor);
    checkAudioPath (h);
    checkParameters (h.processor);
    return 0;
}
