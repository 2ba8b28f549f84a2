#pragma once

#include <juce_core/juce_core.h>

// The seed of the sequencer's random draws in every test that plays notes:
// fixed, so that a failure repeats, and set from VELISTO_TEST_SEED to try
// others. main.cpp prints it with every failed test.
inline juce::int64 testSeed()
{
    static const juce::int64 seed = [] {
        const auto text = juce::SystemStats::getEnvironmentVariable ("VELISTO_TEST_SEED", {});
        return text.isNotEmpty() ? text.getLargeIntValue() : (juce::int64) 20261213;
    }();
    return seed;
}
