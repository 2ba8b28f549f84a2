// Real-time figures of the processor, driven directly block by block. Build
// in Release and run build/tools/bench_realtime [part] [options]:
//   memory     heap one instance holds after prepare, at 44.1 to 192 kHz
//   mean       the demo phrase at the demo's defaults with 5 voices (48 kHz
//              stereo, 512-sample blocks): the mean cost over all runs
//              (BENCH_RUNS, default 20) with its spread; `mean record` also
//              the same runs while the app's recorder writes both WAV files,
//              each run with and without it in turn
//   matrix     the headroom matrix (see tools/realtime/Matrix.h); options
//              key=a,b,... narrow it, `verbose` lists slow blocks, csv=FILE
//   instances  16 instances on 16 sung phrases, processed one after another
//              every block as a host does, against each alone
//   hostmemory what one instance adds to a host process's resident memory
//              at 48 and 192 kHz, loaded through the VST3 hosting
//   blocks     block sizes from 16 to 4096 samples and uneven blocks, at 44.1
//              to 192 kHz, for the costliest settings and under automation
//              (see tools/realtime/BlockSizes.h); options narrow it
// Without a part, memory, mean and instances run (the matrix takes long).
#include "tools/realtime/BlockSizes.h"
#include "tools/realtime/HostMemory.h"
#include "tools/realtime/Instances.h"
#include "tools/realtime/Matrix.h"
#include "tools/realtime/Session.h"
#include "tools/host/Signals.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace
{
std::atomic<long long> liveBytes { 0 };

void* countedAllocate (std::size_t size)
{
    void* p = std::malloc (size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    liveBytes += (long long) malloc_usable_size (p);
    return p;
}

void countedFree (void* p) noexcept
{
    if (p != nullptr)
        liveBytes -= (long long) malloc_usable_size (p);
    std::free (p);
}
}

void* operator new (std::size_t size) { return countedAllocate (size); }
void* operator new[] (std::size_t size) { return countedAllocate (size); }
void operator delete (void* p) noexcept { countedFree (p); }
void operator delete[] (void* p) noexcept { countedFree (p); }
void operator delete (void* p, std::size_t) noexcept { countedFree (p); }
void operator delete[] (void* p, std::size_t) noexcept { countedFree (p); }

namespace
{
void memory()
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const long long before = liveBytes.load();
        auto* processor = new Velisto_v3AudioProcessor();
        processor->setRateAndBufferSizeDetails (rate, 512);
        processor->prepareToPlay (rate, 512);
        const long long held = liveBytes.load() - before;
        std::printf ("memory: one instance after prepare at %.1f kHz holds %.2f MB of heap\n", rate / 1000.0, held / 1048576.0);
        delete processor;
    }
}

// One run of the demo phrase: its audio's length over the blocks' summed time.
double demoRun (const juce::AudioBuffer<float>& input, double rate, int block, bool recording)
{
    Realtime::Session session (rate, block, 2, 100.0, { { "Voices", 5.0f } });
    const auto folder = juce::File::createTempFile ("velisto-bench-record");
    if (recording)
    {
        folder.createDirectory();
        juce::String error;
        if (! session.processor.getRecorder().start (folder.getChildFile ("in.wav"), folder.getChildFile ("out.wav"), rate, 2,
                                                     error))
            std::fprintf (stderr, "the recorder did not start: %s\n", error.toRawUTF8());
    }
    // The steady clock costs a few tens of nanoseconds a reading, where
    // thread CPU time needs a system call: the blocks' own times are summed.
    using Clock = std::chrono::steady_clock;
    Clock::duration total {};
    for (int start = 0; start + block <= input.getNumSamples(); start += block)
    {
        for (int ch = 0; ch < 2; ++ch)
            session.buffer.copyFrom (ch, 0, input, ch, start, block);
        const auto t0 = Clock::now();
        session.processor.processBlock (session.buffer, session.midi);
        total += Clock::now() - t0;
    }
    session.processor.getRecorder().stop();
    folder.deleteRecursively();
    const double audio = (input.getNumSamples() / block) * block / rate;
    return audio / std::chrono::duration<double> (total).count();
}

void printMean (const char* what, const std::vector<double>& factors)
{
    double sum = 0, squares = 0;
    for (double f : factors) sum += f;
    const double mean = sum / (double) factors.size();
    for (double f : factors) squares += (f - mean) * (f - mean);
    const double spread = factors.size() > 1 ? std::sqrt (squares / (double) (factors.size() - 1)) : 0.0;
    std::printf ("mean cost: demo phrase, 48 kHz stereo, 512-sample blocks, 5 voices%s: %.0f x real time"
                 " (mean of %d runs, standard deviation %.0f, slowest %.0f, fastest %.0f)\n",
                 what, mean, (int) factors.size(), spread, *std::min_element (factors.begin(), factors.end()),
                 *std::max_element (factors.begin(), factors.end()));
}

void meanCost (bool alsoRecording)
{
    const double rate = 48000.0;
    const int block = 512;
    const auto input = Signals::demoPhrase (rate, 2);
    const int runs = std::getenv ("BENCH_RUNS") != nullptr ? std::max (1, std::atoi (std::getenv ("BENCH_RUNS"))) : 20;
    std::vector<double> plain, recorded;
    for (int run = 0; run < runs; ++run)
    {
        plain.push_back (demoRun (input, rate, block, false));
        if (alsoRecording)
            recorded.push_back (demoRun (input, rate, block, true));
    }
    printMean ("", plain);
    if (alsoRecording)
        printMean (", recording", recorded);
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    const std::string part = argc > 1 ? argv[1] : "";
    std::vector<std::string> rest (argv + std::min (argc, 2), argv + argc);
    if (part.empty() || part == "memory") memory();
    if (part.empty() || part == "mean") meanCost (! rest.empty() && rest.front() == "record");
    if (part.empty() || part == "instances") Realtime::runInstances();
    if (part == "hostmemory") Realtime::runHostMemory();
    if (part == "blocks") return Realtime::runBlockSizes (Realtime::parseBlockSizeOptions (rest)) == 0 ? 0 : 1;
    if (part == "matrix") return Realtime::runMatrix (Realtime::parseMatrixOptions (rest)) == 0 ? 0 : 1;
    return 0;
}
