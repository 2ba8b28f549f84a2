// Feeds arbitrary bytes to the processor's state restore. After every input each
// parameter must hold a finite plain value inside its range, and the audio path
// must still turn a sung tone into finite samples. Anything else aborts, and so
// does every fault the sanitizers see on the way.
#include "fuzz/StateRestoreCheck.h"

#include <juce_events/juce_events.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
struct Harness
{
    juce::ScopedJuceInitialiser_GUI juce;
    StateRestoreCheck check;
};

Harness& harness()
{
    static Harness instance;
    return instance;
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
    const auto error = harness().check.restoreAndCheck (data, (int) size);
    if (error.isNotEmpty())
    {
        std::fprintf (stderr, "velisto_fuzz_state: %s\n", error.toRawUTF8());
        std::fflush (stderr);
        std::abort();
    }
    return 0;
}
