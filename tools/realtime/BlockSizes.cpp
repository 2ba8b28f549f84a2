/*
 * Benchmarks the audio-thread cost of each block over a grid of named settings, sample rates and
 * block plans. parseBlockSizeOptions turns the arguments into options. runBlockSizes builds the
 * list of settings: the built-in ones, plus copies on recorded WAV files from recordedSettings.
 * For every cell it calls runCell. runCell renders the cached input from inputFor through a fresh
 * Session per run, in the sizes BlockPlan::sizesFor gives, with Automation changing controls
 * between blocks when the setting asks for it. Each block keeps its fastest time over the runs,
 * and that time is judged against the block's own deadline. The worst share and the mean speed are
 * printed, optionally written to CSV, and counted against the goals in the return value.
 */
#include "tools/realtime/BlockSizes.h"
#include "tools/realtime/Session.h"
#include "tools/host/Signals.h"
#include "processor/ParameterIds.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <sys/resource.h>

namespace Realtime
{
namespace
{
using Settings = std::vector<std::pair<std::string, float>>;

// The settings, each with its input. Most put the answer two to four octaves
// under a high sung phrase (the longest sounds, the costliest loop searches).
struct NamedSetting
{
    std::string name;
    std::string what;
    // Passed to each Session as its tempo; Automation may change the play head's tempo during a
    // run.
    double hostTempo = 100.0;
    Settings settings;
    std::vector<double> notes; // the sung phrase's notes (MIDI)
    bool trueStereo = false;
    bool automated = false;    // controls and the tempo change while it plays
    // Shared so that the two settings made from one WAV file hold a single decoded copy; when it
    // is null, the input is synthesised from `notes`.
    std::shared_ptr<juce::AudioBuffer<float>> recording; // played instead of a sung phrase, at recordingRate
    // Source sample rate of `recording`; it is read only when `recording` is set.
    double recordingRate = 0.0;
};

// A setting played on a sung phrase of the given notes.
NamedSetting sung (const char* name, const char* what, double hostTempo, Settings settings, std::vector<double> notes,
                   bool trueStereo = false, bool automated = false)
{
    NamedSetting s;
    s.name = name;
    s.what = what;
    s.hostTempo = hostTempo;
    s.settings = std::move (settings);
    s.notes = std::move (notes);
    s.trueStereo = trueStereo;
    s.automated = automated;
    return s;
}

// Built once, on the first call, as a function-local static. runBlockSizes copies it, and
// recordedSettings copies entries from it. Each setting's pairs are parameter names with plain
// values, handed to Session unchanged.
const std::vector<NamedSetting>& namedSettings()
{
    static const std::vector<NamedSetting> all = {
        sung ("sustain", "Sustain 0.99 after a Decay of 0.9 s, Tempo 120, 5 voices", 120.0,
              { { "Sustain", 0.99f }, { "Decay", 0.9f }, { "Octave", 3 }, { "Voices", 5 } }, { 79, 81, 83 }),
        sung ("dense-stereo", "Tempo 999, Feel 2x, top 8, Octave 2, Range 2, 5 voices, true stereo", 999.0,
              { { "Feel", 2 }, { "TimeSignatureTop", 8 }, { "Octave", 2 }, { "Range", 2 }, { "Voices", 5 } },
              { 79, 81, 83 }, true),
        sung ("busy", "Tempo 140, Feel 2x, Octave 2, Range 2, 5 voices", 140.0,
              { { "Feel", 2 }, { "Octave", 2 }, { "Range", 2 }, { "Voices", 5 } }, { 79, 81, 83 }),
        sung ("long-release", "Tempo 140, Feel 2x, Octave 2, Range 4, 5 voices, Release 5 s, true stereo", 140.0,
              { { "Feel", 2 }, { "Octave", 2 }, { "Range", 4 }, { "Voices", 5 }, { "Release", 5.0f } }, { 79, 81, 83 }, true),
        sung ("widest", "Tempo 999, Feel 2x, top 32, Octave 2, Range 4, 1 voice, Release 5 s, true stereo", 999.0,
              { { "Feel", 2 }, { "TimeSignatureTop", 32 }, { "Octave", 2 }, { "Range", 4 }, { "Voices", 1 }, { "Release", 5.0f } },
              { 79, 81, 83 }, true),
        sung ("low-input", "Tempo 140, Feel 2x, Octave 8, Range 4, 5 voices, under a low phrase", 140.0,
              { { "Feel", 2 }, { "Octave", 8 }, { "Range", 4 }, { "Voices", 5 } }, { 43, 45, 47 }),
        sung ("automated", "Tempo 140, Feel 2x, Octave 2, Range 2, 5 voices; 1 to 3 controls and the tempo automated every 4 to 8 blocks",
              140.0, { { "Feel", 2 }, { "Octave", 2 }, { "Range", 2 }, { "Voices", 5 } }, { 79, 81, 83 }, false, true),
    };
    return all;
}

// cellSeconds is the length of a synthesised input; a recorded input may come out shorter (see
// inputFor).
constexpr double noteSeconds = 0.9, gapSeconds = 0.12, cellSeconds = 16.0;
// Blocks shorter than this are held to a 16-sample deadline rather than their own.
constexpr int shortestTimedBlock = 16;

// The block sizes of a cell: one size throughout, or sizes from 1 to the
// prepared size in an irregular order that has many blocks of a few samples
// (a host splitting its blocks at automation points).
struct BlockPlan
{
    std::string name;
    int prepared = 0;
    bool uneven = false;

    // The fixed seed gives every call the same sequence for the same plan. The loop stops at the
    // first size that would overrun totalSamples, so the tail after the last whole block is never
    // processed. Example: an even plan of 512 on 1000 samples yields a single 512; the next 512
    // would reach 1024, so it stops.
    std::vector<int> sizesFor (int totalSamples) const
    {
        std::vector<int> sizes;
        std::mt19937 rng (31);
        int done = 0;
        while (true)
        {
            int size = prepared;
            if (uneven)
            {
                // pick is 0 to 7. On 0 or 1 (a quarter of blocks) the size is 1 to 3 samples. On 2
                // (an eighth) it is 17, or `prepared` when that is smaller. Otherwise it is
                // uniform over 1..prepared.
                const auto pick = rng() % 8;
                size = pick < 2 ? 1 + (int) (rng() % 3)                       // a few samples
                     : pick < 3 ? std::min (17, prepared)                     // just over the shortest timed block
                                : 1 + (int) (rng() % (unsigned) prepared);    // anything up to the prepared size
            }
            if (done + size > totalSamples)
                break;
            sizes.push_back (size);
            done += size;
        }
        return sizes;
    }
};

// "uneven128" parses the digits after the six-letter prefix, giving an uneven plan prepared at
// 128; "256" gives an even plan of 256. atoi yields 0 for text with no leading number, so "uneven"
// alone or a name ends the process with exit code 2.
BlockPlan planFor (const std::string& text)
{
    BlockPlan plan;
    plan.name = text;
    if (text.rfind ("uneven", 0) == 0)
    {
        plan.uneven = true;
        plan.prepared = std::atoi (text.c_str() + 6);
    }
    else
    {
        plan.prepared = std::atoi (text.c_str());
    }
    if (plan.prepared <= 0)
    {
        std::fprintf (stderr, "unknown block %s (a size, or unevenN)\n", text.c_str());
        std::exit (2);
    }
    return plan;
}

// The first settings again on recordings of instruments (WAV files in a
// folder, see scripts/instrument-phrases.sh): "sustain@NAME" and "dense@NAME".
std::vector<NamedSetting> recordedSettings (const std::string& folder)
{
    std::vector<NamedSetting> made;
    if (folder.empty())
        return made;
    juce::WavAudioFormat wav;
    auto files = juce::File (folder).findChildFiles (juce::File::findFiles, false, "*.wav");
    files.sort();
    for (const auto& file : files)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr || reader->lengthInSamples <= 0)
        {
            std::fprintf (stderr, "not a WAV file: %s\n", file.getFullPathName().toRawUTF8());
            std::exit (2);
        }
        // The buffer always has two channels and the file's full length; the right channel is read
        // from the file only when the file has more than one channel.
        auto audio = std::make_shared<juce::AudioBuffer<float>> (2, (int) reader->lengthInSamples);
        reader->read (audio.get(), 0, (int) reader->lengthInSamples, 0, true, reader->numChannels > 1);
        const auto stem = file.getFileNameWithoutExtension().toStdString();
        for (const auto& base : namedSettings())
        {
            if (base.name != "sustain" && base.name != "dense-stereo")
                continue;
            NamedSetting s = base;
            s.name = (base.name == "sustain" ? "sustain@" : "dense@") + stem;
            s.what = base.what + " (on a recorded " + stem + ")";
            s.recording = audio;
            s.recordingRate = reader->sampleRate;
            made.push_back (s);
        }
    }
    if (made.empty())
    {
        std::fprintf (stderr, "no WAV files in %s\n", folder.c_str());
        std::exit (2);
    }
    return made;
}

// Cached by setting name and rate, so every run and every block plan of a cell renders the same
// samples. The map holds unique_ptrs, so returned references stay valid as the map grows.
// operator[] inserts an empty slot first, which the null test then fills.
const juce::AudioBuffer<float>& inputFor (const NamedSetting& setting, double rate)
{
    static std::map<std::pair<std::string, double>, std::unique_ptr<juce::AudioBuffer<float>>> made;
    auto& slot = made[{ setting.name, rate }];
    if (slot != nullptr)
        return *slot;
    if (setting.recording == nullptr)
    {
        slot = std::make_unique<juce::AudioBuffer<float>> (
            Signals::sungNotes (setting.notes, noteSeconds, gapSeconds, cellSeconds, rate, 2, setting.trueStereo));
        return *slot;
    }
    // A recording plays its first cellSeconds at the cell's rate.
    const auto& recording = *setting.recording;
    // ratio is the number of source samples per output sample. Example: a 10 s recording at 44100
    // Hz played at 48000 Hz gives ratio 0.91875 and (441000 - 4) / 0.91875 ≈ 479995 samples, under
    // the 768000 of 16 s. The cell then covers about 10 s.
    const double ratio = setting.recordingRate / rate;
    const int length = std::min ((int) (cellSeconds * rate), (int) ((recording.getNumSamples() - 4) / ratio));
    slot = std::make_unique<juce::AudioBuffer<float>> (2, length);
    for (int c = 0; c < 2; ++c)
    {
        juce::LagrangeInterpolator interpolator;
        // A new interpolator for each channel, so the right channel does not continue from the
        // left channel's interpolation state.
        interpolator.process (ratio, recording.getReadPointer (c), slot->getWritePointer (c), length);
    }
    return *slot;
}

// What a host's automation lane does to the controls: a few of them at a
// time, anywhere in their range, and the session's tempo now and then.
class Automation
{
public:
    // Called before each block. blocksToNext starts at 1, so the first call already changes
    // controls; after that it waits 4 to 8 blocks. Each change sets 1 to 3 randomly chosen
    // controls, and one change in four also sets the tempo to 40 to 299 bpm. A new Automation per
    // run, with its fixed seed, gives every run the same changes at the same blocks, so
    // fastest-of-runs compares like with like.
    void apply (Session& session)
    {
        if (--blocksToNext > 0)
            return;
        blocksToNext = 4 + (int) (rng() % 5);
        const int changes = 1 + (int) (rng() % 3);
        for (int c = 0; c < changes; ++c)
        {
            const auto& control = controls[rng() % std::size (controls)];
            // The value is one of 1001 evenly spaced steps from low to high. Example: Octave, 2 to
            // 8, with a draw of 500 gives 2 + 6 × 0.5 = 5.
            const float value = control.low + (control.high - control.low) * (float) (rng() % 1001) / 1000.0f;
            setParameter (session.processor, control.id, control.whole ? std::round (value) : value);
        }
        if (rng() % 4 == 0)
            session.playHead.bpm = 40.0 + (double) (rng() % 260);
    }

private:
    // low and high are plain parameter values; `whole` rounds the drawn value to an integer.
    struct Control { const char* id; float low, high; bool whole; };
    static constexpr Control controls[] = {
        { ParameterIds::octave, 2, 8, true }, { ParameterIds::range, -4, 4, true }, { ParameterIds::voices, 1, 5, true },
        { ParameterIds::timeSignatureTop, 1, 32, true }, { ParameterIds::timeSignatureBottom, 1, 32, true },
        { ParameterIds::feel, 0, 2, true }, { ParameterIds::rudiment, 1, 19, true }, { ParameterIds::root, 0, 11, true },
        { ParameterIds::scale, 1, 16, true }, { ParameterIds::chaos, 0, 1, false }, { ParameterIds::offset, 0, 31, true },
        { ParameterIds::reps, 1, 32, true }, { ParameterIds::attack, 0.01f, 1, false }, { ParameterIds::decay, 0.01f, 1, false },
        { ParameterIds::sustain, 0, 1, false }, { ParameterIds::release, 0.01f, 5, false },
        { ParameterIds::separation, 0, 1, false }, { ParameterIds::mix, 0, 1, false },
    };
    std::mt19937 rng { 5 };
    int blocksToNext = 1;
};

// worstShare is the largest fastest-time-to-deadline ratio of any block, and worstMs and
// worstLength belong to that block. worstSmallMs covers only blocks under 16 samples. meanRealTime
// is seconds of audio per second of processing, averaged over the runs. pageFaults is the largest
// count of any run.
struct CellResult
{
    double worstShare = 0, worstMs = 0, worstSmallMs = 0, meanRealTime = 0;
    int worstLength = 0;
    long pageFaults = 0;
};

CellResult runCell (const NamedSetting& setting, double rate, const BlockPlan& plan, int runs, bool verbose)
{
    const auto& input = inputFor (setting, rate);
    const auto sizes = plan.sizesFor (input.getNumSamples());
    // Starts at 1e9 s, so the first run sets every entry.
    std::vector<double> fastest (sizes.size(), 1e9);
    long pageFaults = 0; // while processing, after prepare: each one is time the block did not plan for
    // The monotonic start and end of each block's fastest run, printed only in verbose mode. They
    // are taken outside processBlockAt, so the span can be longer than the time it returns.
    std::vector<std::pair<double, double>> spans (sizes.size());
    double meanSum = 0;
    for (int run = 0; run < runs; ++run)
    {
        // A new Session is built for every run. It is built before faultsBefore is read, so the
        // faults of construction and preparation are not counted.
        Session session (rate, plan.prepared, 2, setting.hostTempo, setting.settings);
        Automation automation;
        rusage usage {};
        // RUSAGE_THREAD counts only the calling thread's minor and major faults.
        getrusage (RUSAGE_THREAD, &usage);
        const long faultsBefore = usage.ru_minflt + usage.ru_majflt;
        double total = 0;
        int start = 0;
        for (size_t b = 0; b < sizes.size(); ++b)
        {
            if (setting.automated)
                automation.apply (session);
            const double before = monotonicSeconds();
            const double took = session.processBlockAt (input, start, sizes[b]);
            if (took < fastest[b])
            {
                fastest[b] = took;
                spans[b] = { before, monotonicSeconds() };
            }
            total += took;
            start += sizes[b];
        }
        // Example: 16 s of audio processed in 0.08 s adds 200 (× real time). A total of zero adds
        // 0 instead of dividing.
        meanSum += total > 0 ? (start / rate) / total : 0;
        getrusage (RUSAGE_THREAD, &usage);
        pageFaults = std::max (pageFaults, usage.ru_minflt + usage.ru_majflt - faultsBefore);
    }

    CellResult result;
    result.meanRealTime = meanSum / runs;
    result.pageFaults = pageFaults;
    int start = 0;
    for (size_t b = 0; b < sizes.size(); ++b)
    {
        // A block of a few samples is held to a share of the shortest timed
        // block's deadline: no host asks a plug-in for a few microseconds.
        const double deadline = std::max (sizes[b], shortestTimedBlock) / rate;
        const double share = fastest[b] / deadline;
        if (share > result.worstShare)
        {
            result.worstShare = share;
            result.worstMs = fastest[b] * 1e3;
            result.worstLength = sizes[b];
        }
        if (sizes[b] < shortestTimedBlock)
            result.worstSmallMs = std::max (result.worstSmallMs, fastest[b] * 1e3);
        if (verbose && share > 0.25)
            std::printf ("    block of %4d at %7.3f s of audio: %7.3f ms (%5.0f %%), monotonic %.6f ... %.6f\n", sizes[b],
                         start / rate, fastest[b] * 1e3, 100.0 * share, spans[b].first, spans[b].second);
        start += sizes[b];
    }
    return result;
}

// Works for C arrays of const char* and for vectors of strings alike; given values, when there are
// any, replace the defaults entirely.
template <typename List>
std::vector<std::string> orDefault (const std::vector<std::string>& given, const List& defaults)
{
    if (! given.empty())
        return given;
    return std::vector<std::string> (std::begin (defaults), std::end (defaults));
}
}

// Each argument is `verbose` or key=value. An argument without '=' is a key with an empty value,
// so a bare "rate" gives an empty list and the defaults. Lists split on commas, and a repeated key
// replaces the earlier list. runs is at least 1. An unknown key exits with code 2.
BlockSizeOptions parseBlockSizeOptions (const std::vector<std::string>& args)
{
    BlockSizeOptions options;
    for (const auto& arg : args)
    {
        if (arg == "verbose")
        {
            options.verbose = true;
            continue;
        }
        const auto equals = arg.find ('=');
        const auto key = arg.substr (0, equals);
        const auto value = equals == std::string::npos ? std::string() : arg.substr (equals + 1);
        std::vector<std::string> list;
        for (const auto& token : juce::StringArray::fromTokens (value, ",", ""))
            list.push_back (token.toStdString());
        if (key == "rate") options.rates = list;
        else if (key == "block") options.blocks = list;
        else if (key == "setting") options.settings = list;
        else if (key == "runs") options.runs = std::max (1, std::atoi (value.c_str()));
        else if (key == "csv") options.csvPath = value;
        else if (key == "inputs") options.inputsFolder = value;
        else
        {
            std::fprintf (stderr, "unknown option %s (rate=, block=, setting=, inputs=, runs=, csv=, verbose)\n", arg.c_str());
            std::exit (2);
        }
    }
    return options;
}

// Any unknown setting name stops the bench with code 2 only when the loop reaches it, after the
// settings before it have run. Otherwise it returns the sum of cells over the 25 % block goal and
// cells under their mean goal.
int runBlockSizes (const BlockSizeOptions& options)
{
    const char* const defaultRates[] = { "44100", "48000", "96000", "192000" };
    const char* const defaultBlocks[] = { "16", "32", "64", "128", "256", "512", "1024", "4096", "uneven128", "uneven1024" };
    // A copy of the static list, so that recorded settings can be appended to it.
    auto all = namedSettings();
    for (const auto& s : recordedSettings (options.inputsFolder))
        all.push_back (s);
    std::vector<std::string> defaultSettings;
    for (const auto& s : all)
        defaultSettings.push_back (s.name);
    const auto rates = orDefault (options.rates, defaultRates);
    const auto blocks = orDefault (options.blocks, defaultBlocks);
    const auto settings = orDefault (options.settings, defaultSettings);

    // If the file cannot be opened, the bench runs without writing CSV.
    std::FILE* csv = options.csvPath.empty() ? nullptr : std::fopen (options.csvPath.c_str(), "w");
    if (csv != nullptr)
        std::fprintf (csv, "setting,rate,block,worst_ms,worst_share,worst_length,worst_small_ms,mean_x\n");

    std::printf ("block sizes: %zu settings x %zu rates x %zu block plans, %g s of audio each, %d runs:"
                 " a block's fastest time against its own deadline (a block under %d samples against a %d-sample one)\n",
                 settings.size(), rates.size(), blocks.size(), cellSeconds, options.runs, shortestTimedBlock, shortestTimedBlock);
    for (const auto& name : settings)
        for (const auto& s : all)
            if (name == s.name)
                std::printf ("  %-13s %s\n", s.name.c_str(), s.what.c_str());

    int cells = 0, overDeadline = 0, underMean = 0;
    double worstShare = 0;
    std::string worstCell;
    for (const auto& name : settings)
    {
        const NamedSetting* setting = nullptr;
        for (const auto& s : all)
            if (name == s.name)
                setting = &s;
        if (setting == nullptr)
        {
            std::fprintf (stderr, "unknown setting %s\n", name.c_str());
            return 2;
        }
        for (const auto& rateText : rates)
        {
            const double rate = std::stod (rateText);
            for (const auto& blockText : blocks)
            {
                const auto plan = planFor (blockText);
                const auto r = runCell (*setting, rate, plan, options.runs, options.verbose);
                // Rates above 100 kHz, such as 192000, are held to 50 × real time; the others to
                // 100 ×.
                const double meanGoal = rate > 100000.0 ? 50.0 : 100.0;
                const bool over = r.worstShare > 0.25, slow = r.meanRealTime < meanGoal;
                ++cells;
                overDeadline += over ? 1 : 0;
                underMean += slow ? 1 : 0;
                char cell[128];
                std::snprintf (cell, sizeof cell, "%-13s %6.0f %-10s", setting->name.c_str(), rate, plan.name.c_str());
                if (r.worstShare > worstShare)
                    worstShare = r.worstShare, worstCell = cell;
                std::printf ("%s worst block %7.3f ms %6.1f %% (of %4d)%s  mean %6.0f x  page faults %ld%s%s\n", cell,
                             r.worstMs, 100.0 * r.worstShare, r.worstLength,
                             plan.uneven ? juce::String::formatted ("  under 16: %6.3f ms", r.worstSmallMs).toRawUTF8() : "",
                             r.meanRealTime, r.pageFaults, over ? "  OVER" : "", slow ? "  SLOW" : "");
                std::fflush (stdout);
                if (csv != nullptr)
                    std::fprintf (csv, "%s,%.0f,%s,%.4f,%.4f,%d,%.4f,%.1f\n", setting->name.c_str(), rate, plan.name.c_str(), r.worstMs,
                                  r.worstShare, r.worstLength, r.worstSmallMs, r.meanRealTime);
            }
        }
    }
    if (csv != nullptr)
        std::fclose (csv);
    std::printf ("\nworst cell: %s at %.1f %% of its deadline (goal 25 %%)\n", worstCell.c_str(), 100.0 * worstShare);
    std::printf ("cells with a block over 25 %%: %d; cells under their mean goal: %d; of %d\n", overDeadline, underMean, cells);
    return overDeadline + underMean;
}
}
