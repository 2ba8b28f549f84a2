/*
 * Sweeps every combination of the levels of nine keys to measure headroom. cellsFor starts from
 * the default levels, replaces any given in the options, and expands them in keyOrder into the
 * full cross product of cells, 12960 with the defaults. runCell renders a cell's cached input for
 * cell.seconds() through a fresh Session per run, keeping each block's fastest time. runMatrix
 * prints each cell, renders 64-sample cells whose share is above confirmAbove a second time,
 * keeping the smaller worst block, and returns the number of cells missing the 64-sample 25 % goal
 * or the 200 × mean goal.
 */
#include "tools/realtime/Matrix.h"
#include "tools/realtime/Session.h"
#include "tools/host/Signals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace Realtime
{
namespace
{
// Where the answer lies: the pitch pool's base octave and range.
struct PitchSetting { const char* name; float octave, range; };
// Each octave and range goes to Session as "Octave" and "Range".
const PitchSetting pitchSettings[] = {
    { "low", 2, 4 },     // 24 ... 72: down to 59 semitones below a high input
    { "middle", 5, 2 },  // 60 ... 84, the default pool
    { "high", 8, 4 },    // 96 ... 127: up to 84 above a low input
};

// Sung phrases of three notes with short gaps, so that every cycle long
// enough captures a new timbre.
struct InputSetting { const char* name; std::vector<double> notes; bool trueStereo; };
const InputSetting inputSettings[] = {
    { "low-mono", { 43, 45, 47 }, false },      // about 100 to 125 Hz
    { "low-stereo", { 43, 45, 47 }, true },
    { "high-mono", { 79, 81, 83 }, false },     // about 780 Hz to 1 kHz
    { "high-stereo", { 79, 81, 83 }, true },
};

// The key set is also the list of keys parseMatrixOptions accepts; a key given in the options
// replaces that key's levels whole.
const std::map<std::string, std::vector<std::string>> defaultLevels = {
    { "rate", { "44100", "48000", "96000" } },
    { "block", { "64", "128" } },
    { "tempo", { "60", "100", "140", "200", "999" } },
    { "feel", { "0", "1", "2" } },
    { "tst", { "4", "8", "32" } },
    { "pitch", { "low", "middle", "high" } },
    { "input", { "low-mono", "low-stereo", "high-mono", "high-stereo" } },
    { "voices", { "1", "5" } },
    { "release", { "0.05", "5" } },
};
// The order of expansion; the last key varies fastest, so neighbouring cells differ first in
// release. An empty list for any key leaves no cells at all.
const char* const keyOrder[] = { "rate", "block", "tempo", "feel", "tst", "pitch", "input", "voices", "release" };

constexpr double noteSeconds = 0.9, gapSeconds = 0.12;
constexpr double shortestCell = 12.0, longestCell = 30.0;

// cellsFor overwrites every field of every cell it produces, so these defaults never reach a run;
// pitch and input stay null until expanded.
struct Cell
{
    double rate = 48000;
    int block = 128;
    float tempo = 100, feel = 1, tst = 4, voices = 5, release = 0.8f;
    const PitchSetting* pitch = nullptr;
    const InputSetting* input = nullptr;

    std::string name() const
    {
        char text[160];
        std::snprintf (text, sizeof text, "%6.0f %4d  tempo %3.0f feel %.0f top %2.0f  %-6s %-11s voices %.0f release %-4g",
                       rate, block, tempo, feel, tst, pitch->name, input->name, voices, release);
        return text;
    }

    // A delay cycle and three play cycles, within the cell's bounds.
    double seconds() const
    {
        const double feels[] = { 0.5, 1.0, 2.0 };
        const double step = 60.0 / tempo / 2.0 / feels[(int) feel];
        const double delay = 2 * 2 * step;
        return std::clamp (delay + 3 * 2 * tst * step + 1.0, shortestCell, longestCell);
    }
};

struct CellResult
{
    // worstBlock is the fastest time of the slowest block, in seconds. deadline is block / rate.
    double worstBlock = 0, deadline = 0, meanRealTime = 0;
    double share() const { return worstBlock / deadline; }
};

// The inputs are made once for every rate.
const juce::AudioBuffer<float>& inputFor (const InputSetting& input, double rate)
{
    static std::map<std::pair<std::string, double>, std::unique_ptr<juce::AudioBuffer<float>>> made;
    auto& slot = made[{ input.name, rate }];
    if (slot == nullptr)
        slot = std::make_unique<juce::AudioBuffer<float>> (
            Signals::sungNotes (input.notes, noteSeconds, gapSeconds, longestCell, rate, 2, input.trueStereo));
    return *slot;
}

// The same seeded session `runs` times: a block that is slow in every run is
// slow; one slow in a single run met other work on the machine. So a block's
// time is its fastest, and the cell's mean the mean over the runs.
CellResult runCell (const Cell& cell, int runs, bool verbose)
{
    const auto& input = inputFor (*cell.input, cell.rate);
    CellResult result;
    result.deadline = cell.block / cell.rate;
    const int length = std::min (input.getNumSamples(), (int) (cell.seconds() * cell.rate));
    // Whole blocks only; a tail shorter than a block is dropped.
    const int blocks = length / cell.block;
    std::vector<double> fastest ((size_t) blocks, 1e9);
    std::vector<std::pair<double, double>> spans ((size_t) blocks);
    double meanSum = 0;
    for (int run = 0; run < runs; ++run)
    {
        Session session (cell.rate, cell.block, 2, cell.tempo,
                         { { "Feel", cell.feel }, { "TimeSignatureTop", cell.tst }, { "Octave", cell.pitch->octave },
                           { "Range", cell.pitch->range }, { "Voices", cell.voices }, { "Release", cell.release } });
        double total = 0;
        for (int b = 0; b < blocks; ++b)
        {
            const double before = monotonicSeconds();
            const double took = session.processBlockAt (input, b * cell.block);
            total += took;
            if (took < fastest[(size_t) b])
            {
                fastest[(size_t) b] = took;
                spans[(size_t) b] = { before, monotonicSeconds() };
            }
        }
        // blocks × deadline is the seconds of audio rendered, so this is × real time for the run;
        // a zero total adds 0.
        meanSum += total > 0 ? blocks * result.deadline / total : 0;
    }
    result.meanRealTime = meanSum / runs;
    for (int b = 0; b < blocks; ++b)
    {
        const double took = fastest[(size_t) b];
        result.worstBlock = std::max (result.worstBlock, took);
        if (verbose && took > 0.25 * result.deadline)
            std::printf ("    block at %7.3f s of audio: %7.3f ms (%5.0f %%), monotonic %.6f ... %.6f\n", b * cell.block / cell.rate,
                         took * 1e3, 100.0 * took / result.deadline, spans[(size_t) b].first, spans[(size_t) b].second);
    }
    return result;
}

// Starts from one cell and multiplies the list by each key's levels in turn. stod, stoi and stof
// throw on a value with no leading number.
std::vector<Cell> cellsFor (const MatrixOptions& options)
{
    auto levels = defaultLevels;
    for (const auto& [key, values] : options.levels)
        levels[key] = values;
    std::vector<Cell> cells { Cell {} };
    for (const char* key : keyOrder)
    {
        std::vector<Cell> next;
        for (const auto& cell : cells)
            for (const auto& value : levels[key])
            {
                Cell c = cell;
                const std::string k = key;
                if (k == "rate") c.rate = std::stod (value);
                else if (k == "block") c.block = std::stoi (value);
                else if (k == "tempo") c.tempo = std::stof (value);
                else if (k == "feel") c.feel = std::stof (value);
                else if (k == "tst") c.tst = std::stof (value);
                else if (k == "voices") c.voices = std::stof (value);
                else if (k == "release") c.release = std::stof (value);
                else if (k == "pitch")
                {
                    for (const auto& p : pitchSettings)
                        if (value == p.name) c.pitch = &p;
                    if (c.pitch == nullptr) { std::fprintf (stderr, "unknown pitch %s\n", value.c_str()); std::exit (2); }
                }
                else if (k == "input")
                {
                    for (const auto& i : inputSettings)
                        if (value == i.name) c.input = &i;
                    if (c.input == nullptr) { std::fprintf (stderr, "unknown input %s\n", value.c_str()); std::exit (2); }
                }
                next.push_back (c);
            }
        cells = std::move (next);
    }
    return cells;
}
}

// runs= and confirm= are matched before the generic key=value split. confirm is a percentage:
// confirm=20 sets 0.2. A repeated key appends to its list, so "tempo=60 tempo=100" keeps both.
// Unknown keys exit with code 2.
MatrixOptions parseMatrixOptions (const std::vector<std::string>& args)
{
    MatrixOptions options;
    for (const auto& arg : args)
    {
        if (arg == "verbose")
        {
            options.verbose = true;
            continue;
        }
        if (arg.rfind ("runs=", 0) == 0)
        {
            options.runs = std::max (1, std::atoi (arg.c_str() + 5));
            continue;
        }
        if (arg.rfind ("confirm=", 0) == 0)
        {
            options.confirmAbove = std::atof (arg.c_str() + 8) / 100.0;
            continue;
        }
        const auto equals = arg.find ('=');
        if (equals == std::string::npos)
        {
            std::fprintf (stderr, "unknown matrix option %s (key=a,b,... or verbose)\n", arg.c_str());
            std::exit (2);
        }
        const auto key = arg.substr (0, equals);
        const auto value = arg.substr (equals + 1);
        if (key == "csv")
        {
            options.csvPath = value;
            continue;
        }
        if (defaultLevels.count (key) == 0)
        {
            std::fprintf (stderr, "unknown matrix key %s\n", key.c_str());
            std::exit (2);
        }
        auto& list = options.levels[key];
        for (const auto& token : juce::StringArray::fromTokens (value, ",", ""))
            list.push_back (token.toStdString());
    }
    return options;
}

int runMatrix (const MatrixOptions& options)
{
    const auto cells = cellsFor (options);
    std::FILE* csv = options.csvPath.empty() ? nullptr : std::fopen (options.csvPath.c_str(), "w");
    if (csv != nullptr)
        std::fprintf (csv, "rate,block,tempo,feel,tst,pitch,input,voices,release,worst_ms,worst_share,mean_x\n");

    std::printf ("headroom matrix: %zu cells, each a delay cycle and three play cycles (%g to %g s of audio),"
                 " %d runs: a block's fastest time, the mean over the runs\n",
                 cells.size(), shortestCell, longestCell, options.runs);
    std::vector<CellResult> results;
    for (const auto& cell : cells)
    {
        results.push_back (runCell (cell, options.runs, options.verbose));
        const auto& r = results.back();
        std::printf ("%s  worst block %8.3f ms %6.1f %%  mean %6.0f x\n", cell.name().c_str(), r.worstBlock * 1e3,
                     100.0 * r.share(), r.meanRealTime);
        std::fflush (stdout);
    }

    // Slow periods of the machine last seconds, long enough to spoil all the
    // runs of one cell. A cell whose worst block came near the goal is rendered
    // again, later: each pass's worst block is an upper bound of the worst of
    // every block's fastest time over both, so the smaller one stands.
    for (size_t i = 0; i < cells.size(); ++i)
    {
        // Only 64-sample cells are rendered again, without verbose output.
        if (cells[i].block != 64 || results[i].share() <= options.confirmAbove)
            continue;
        const auto again = runCell (cells[i], options.runs, false);
        std::printf ("again: %s  worst block %8.3f ms %6.1f %% (first %6.1f %%)\n", cells[i].name().c_str(),
                     again.worstBlock * 1e3, 100.0 * again.share(), 100.0 * results[i].share());
        // The smaller worst block stands. The mean becomes the average of the two passes.
        results[i].worstBlock = std::min (results[i].worstBlock, again.worstBlock);
        results[i].meanRealTime = 0.5 * (results[i].meanRealTime + again.meanRealTime);
    }

    const Cell* worstAt64 = nullptr;
    const Cell* worstAt128 = nullptr;
    const Cell* slowest = nullptr;
    CellResult worst64, worst128, slowestResult;
    int missed = 0, over64 = 0, under200 = 0;
    for (size_t i = 0; i < cells.size(); ++i)
    {
        const auto& cell = cells[i];
        const auto& r = results[i];
        if (csv != nullptr)
            std::fprintf (csv, "%.0f,%d,%.0f,%.0f,%.0f,%s,%s,%.0f,%g,%.4f,%.4f,%.1f\n", cell.rate, cell.block, cell.tempo,
                          cell.feel, cell.tst, cell.pitch->name, cell.input->name, cell.voices, cell.release,
                          r.worstBlock * 1e3, r.share(), r.meanRealTime);
        // missed counts a cell once even when it misses both goals, while over64 and under200 each
        // count it.
        const bool blockMissed = cell.block == 64 && r.share() > 0.25;
        const bool meanMissed = r.meanRealTime < 200;
        over64 += blockMissed ? 1 : 0;
        under200 += meanMissed ? 1 : 0;
        missed += (blockMissed || meanMissed) ? 1 : 0;
        // The first 64-sample cell is taken, and a later one replaces it only with a strictly
        // larger share; the same holds for 128-sample cells and for the slowest mean.
        if (cell.block == 64 && (worstAt64 == nullptr || r.share() > worst64.share()))
            worstAt64 = &cell, worst64 = r;
        if (cell.block == 128 && (worstAt128 == nullptr || r.share() > worst128.share()))
            worstAt128 = &cell, worst128 = r;
        if (slowest == nullptr || r.meanRealTime < slowestResult.meanRealTime)
            slowest = &cell, slowestResult = r;
    }
    if (csv != nullptr)
        std::fclose (csv);

    std::printf ("\n");
    if (worstAt64 != nullptr)
        std::printf ("worst cell at  64-sample blocks: %s: %.3f ms, %.1f %% of its deadline (goal 25 %%)\n",
                     worstAt64->name().c_str(), worst64.worstBlock * 1e3, 100.0 * worst64.share());
    if (worstAt128 != nullptr)
        std::printf ("worst cell at 128-sample blocks: %s: %.3f ms, %.1f %% of its deadline\n",
                     worstAt128->name().c_str(), worst128.worstBlock * 1e3, 100.0 * worst128.share());
    if (slowest != nullptr)
        std::printf ("slowest mean: %s: %.0f x real time (goal 200 x)\n", slowest->name().c_str(), slowestResult.meanRealTime);
    std::printf ("cells with a 64-sample block over 25 %%: %d; cells under 200 x real time: %d; of %zu\n", over64, under200,
                 cells.size());
    return missed;
}
}
