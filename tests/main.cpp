#include "tests/support/TestSeed.h"

#include <gtest/gtest.h>
#if ! VELISTO_ENGINE_TESTS
 #include <juce_events/juce_events.h>
#endif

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

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append (new SeedOnFailure);
#if ! VELISTO_ENGINE_TESTS
    // Parameters, editors and hosting need JUCE's message manager and singletons;
    // the engine's own tests link no GUI module and need neither.
    juce::ScopedJuceInitialiser_GUI juce;
#endif
    return RUN_ALL_TESTS();
}
