#include "tests/support/TestSeed.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
// Names the sequencer seed under every failed test, so that it can be repeated.
class SeedOnFailure : public ::testing::EmptyTestEventListener
{
    void OnTestEnd (const ::testing::TestInfo& info) override
    {
        if (info.result() != nullptr && info.result()->Failed())
            std::cout << "sequencer seed " << testSeed() << " (VELISTO_TEST_SEED=" << testSeed()
                      << " repeats it, another value tries other draws)" << std::endl;
    }
};
}

// JUCE needs its message manager and singletons for parameters, editors and hosting.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append (new SeedOnFailure);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
