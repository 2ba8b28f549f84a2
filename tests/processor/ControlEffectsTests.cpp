// What each control does to the answer, driven through the processor as a host
// drives it and checked against the musical fact the manual states: the
// scale's notes, the register, the beat's length, the stroke pattern, the pan,
// the decibel law, the envelope's shape. The notes are the processor's record
// of what its voices played; the sequencer's draws are seeded (the tests'
// seed), and the seed is printed with any failure.
#include "processor/PlayedNoteList.h"
#include "tests/support/DirectProcessor.h"
#include "tests/support/TestSeed.h"
#include "tools/host/Signals.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 64;
constexpr double inputNote = 57.0; // A3

using Settings = std::vector<std::pair<const char*, float>>;

struct Played
{
    Settings settings;
    double tempo = 120.0;
    juce::AudioBuffer<float> input, output;
    std::vector<PlayedNoteList::Note> notes;

    double seconds (int64_t sample) const { return (double) sample / rate; }
    std::set<int> rows() const
    {
        std::set<int> result;
        for (const auto& note : notes)
            result.insert (note.voice);
        return result;
    }
    std::vector<PlayedNoteList::Note> notesOfRow (int row) const
    {
        std::vector<PlayedNoteList::Note> result;
        for (const auto& note : notes)
            if (note.voice == row)
                result.push_back (note);
        return result;
    }
};

// The input: a sung-like A3 (a harmonic tone with vibrato) for `sung` seconds,
// then silence to `total` seconds; Chaos 0 and a short release unless set.
Played play (Settings settings, double tempo = 120.0, double sung = 8.0, double total = 9.0)
{
    Played played;
    played.settings = settings;
    played.tempo = tempo;
    played.input = Signals::harmonicTone (Signals::noteFrequency (inputNote), sung, rate, 2);
    Signals::appendSilence (played.input, total - sung, rate);

    DirectProcessor direct (rate, block);
    direct.playHead.bpm = tempo;
    direct.set ("Chaos", 0.0f);
    direct.set ("Release", 0.01f);
    for (const auto& [id, value] : settings)
        direct.set (id, value);

    PlayedNoteList list;
    std::array<PlayedNoteEvent, 512> events;
    played.output = direct.run (played.input, [&] (int) {
        for (int n; (n = direct.processor.getEngine().getPlayedNotes().read (events.data(), (int) events.size())) > 0;)
            list.add (events.data(), n);
    });
    played.notes = list.notes (played.input.getNumSamples());
    return played;
}

std::string describe (const Settings& settings)
{
    std::string text = "seed " + std::to_string (testSeed()) + ";";
    for (const auto& [id, value] : settings)
        text += std::string (" ") + id + "=" + juce::String (value).toStdString();
    return text;
}

// Half a beat of the time signature's note value at the Feel, the tempo
// counting quarter notes, as a DAW's does.
double stepSeconds (double tempo, int bottom = 4, double feel = 1.0)
{
    return 60.0 / tempo * 4.0 / bottom / 2.0 / feel;
}

// Where each of a row's notes falls in its cycle, counted in steps from the
// first note of row 1 (a cycle's first step: every rudiment starts with a
// stroke), with the step and the cycle's length in steps.
std::vector<int> stepsInCycle (const Played& played, int row, double step, int cycleSteps)
{
    std::vector<int> steps;
    const double origin = played.seconds (played.notesOfRow (1).front().startSample);
    for (const auto& note : played.notesOfRow (row))
    {
        const double position = (played.seconds (note.startSample) - origin) / step;
        const long long nearest = std::llround (position);
        // Steps start at the first block boundary at or after their time.
        EXPECT_NEAR (position, (double) nearest, 2.0 * block / rate / step) << "a note off the step grid";
        steps.push_back ((int) (((nearest % cycleSteps) + cycleSteps) % cycleSteps));
    }
    return steps;
}

// The strokes of a rudiment's pattern laid over a cycle from its start and
// repeated as often as the cycle holds it ("x" a stroke, "." a rest).
std::set<int> strokesInCycle (const std::string& pattern, int cycleSteps)
{
    std::set<int> strokes;
    for (int step = 0; step < cycleSteps; ++step)
        if (pattern[(size_t) step % pattern.size()] == 'x')
            strokes.insert (step);
    return strokes;
}

float rms (const juce::AudioBuffer<float>& audio, int channel, double from, double to)
{
    const int start = std::max (0, (int) (from * rate));
    const int end = std::min (audio.getNumSamples(), (int) (to * rate));
    return end > start ? audio.getRMSLevel (channel, start, end - start) : 0.0f;
}

double db (double ratio) { return 20.0 * std::log10 (std::max (ratio, 1e-12)); }

struct Row
{
    const char* what;
    Settings settings;
    std::function<void (const Played&)> check;
    double tempo = 120.0;
};

void runRows (const std::vector<Row>& rows)
{
    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (row.what) + " (" + describe (row.settings) + ")");
        const auto played = play (row.settings, row.tempo);
        ASSERT_FALSE (played.notes.empty()) << "no answer";
        row.check (played);
    }
}

// Every note is one of the scale's pitch classes, and the answer uses several of them.
std::function<void (const Played&)> inScale (std::set<int> pitchClasses)
{
    return [pitchClasses] (const Played& played) {
        std::set<int> heard;
        for (const auto& note : played.notes)
        {
            heard.insert (note.midiNote % 12);
            EXPECT_EQ (pitchClasses.count (note.midiNote % 12), 1u) << "MIDI note " << note.midiNote << " is not in the scale";
        }
        EXPECT_GE (heard.size(), std::min<size_t> (4, pitchClasses.size())) << "the answer keeps to a few notes";
    };
}

// Every note within [lowest, highest], and the answer reaching across that span.
std::function<void (const Played&)> inRegister (int lowest, int highest)
{
    return [lowest, highest] (const Played& played) {
        int low = 127, high = 0;
        for (const auto& note : played.notes)
        {
            low = std::min (low, note.midiNote);
            high = std::max (high, note.midiNote);
        }
        EXPECT_GE (low, lowest);
        EXPECT_LE (high, highest);
        if (highest > lowest)
        {
            EXPECT_GE (high - low, (highest - lowest) * 2 / 3) << "the answer uses " << low << " to " << high;
        }
    };
}
}

TEST (ControlEffects, RootAndScaleGiveTheAnswersPitchClasses)
{
    const Settings many { { "Chaos", 1.0f }, { "Voices", 5.0f }, { "Range", 2.0f } };
    auto with = [&] (Settings extra) {
        auto s = many;
        s.insert (s.end(), extra.begin(), extra.end());
        return s;
    };
    // Root: C=0 ... B=11; Scale: 1 Major, 2 Natural Minor, 3 Harmonic Minor,
    // 10 Minor Pentatonic, 15 Whole Tone, 12 Minor Blues.
    runRows ({
        { "C major", with ({ { "Root", 0 }, { "Scale", 1 } }), inScale ({ 0, 2, 4, 5, 7, 9, 11 }) },
        { "D natural minor", with ({ { "Root", 2 }, { "Scale", 2 } }), inScale ({ 2, 4, 5, 7, 9, 10, 0 }) },
        { "E harmonic minor", with ({ { "Root", 4 }, { "Scale", 3 } }), inScale ({ 4, 6, 7, 9, 11, 0, 3 }) },
        { "F# minor pentatonic", with ({ { "Root", 6 }, { "Scale", 10 } }), inScale ({ 6, 9, 11, 1, 4 }) },
        { "Bb whole tone", with ({ { "Root", 10 }, { "Scale", 15 } }), inScale ({ 10, 0, 2, 4, 6, 8 }) },
        { "A minor blues", with ({ { "Root", 9 }, { "Scale", 12 } }), inScale ({ 9, 0, 2, 3, 4, 7 }) },
    });
}

TEST (ControlEffects, OctaveAndRangeGiveTheAnswersRegister)
{
    // Octave n starts on the root at MIDI note 12 n + root; Range r spans r
    // octaves up from there (down below 0, the one note at 0).
    const Settings many { { "Chaos", 1.0f }, { "Voices", 5.0f }, { "Scale", 16.0f } };
    auto with = [&] (Settings extra) {
        auto s = many;
        s.insert (s.end(), extra.begin(), extra.end());
        return s;
    };
    runRows ({
        { "middle C alone", with ({ { "Octave", 5 }, { "Range", 0 } }), inRegister (60, 60) },
        { "G2 and one octave up", with ({ { "Root", 7 }, { "Octave", 3 }, { "Range", 1 } }), inRegister (43, 55) },
        { "two octaves down from C5", with ({ { "Octave", 6 }, { "Range", -2 } }), inRegister (48, 72) },
        { "three octaves up from E5", with ({ { "Root", 4 }, { "Octave", 6 }, { "Range", 3 } }), inRegister (76, 112) },
    });
}

TEST (ControlEffects, VoicesAndOffsetGiveTheRowsAndTheirEntries)
{
    // Rudiment 2, Single Stroke Four (x.x..x.x), fills a 4/4 cycle of 8 steps
    // once, so each row's entry shows as the pattern moved round the cycle.
    const double step = stepSeconds (120.0);
    auto rowsAre = [] (std::set<int> expected) {
        return [expected] (const Played& played) { EXPECT_EQ (played.rows(), expected); };
    };
    auto entersAfter = [step] (int voices, int offset) {
        return [=] (const Played& played) {
            const auto first = stepsInCycle (played, 1, step, 8);
            const std::set<int> firstSteps (first.begin(), first.end());
            EXPECT_EQ (firstSteps, strokesInCycle ("x.x..x.x", 8));
            for (int row = 2; row <= voices; ++row)
            {
                SCOPED_TRACE ("row " + std::to_string (row));
                std::set<int> expected;
                for (int s : firstSteps)
                    expected.insert ((s + (row - 1) * offset) % 8);
                const auto steps = stepsInCycle (played, row, step, 8);
                EXPECT_EQ (std::set<int> (steps.begin(), steps.end()), expected);
            }
        };
    };
    runRows ({
        { "one voice", { { "Voices", 1 } }, rowsAre ({ 1 }) },
        { "three voices", { { "Voices", 3 } }, rowsAre ({ 1, 2, 3 }) },
        { "five voices", { { "Voices", 5 } }, rowsAre ({ 1, 2, 3, 4, 5 }) },
        { "three voices together", { { "Voices", 3 }, { "Offset", 0 }, { "Rudiment", 2 } }, entersAfter (3, 0) },
        { "four voices a step apart", { { "Voices", 4 }, { "Offset", 1 }, { "Rudiment", 2 } }, entersAfter (4, 1) },
        { "three voices three steps apart", { { "Voices", 3 }, { "Offset", 3 }, { "Rudiment", 2 } }, entersAfter (3, 3) },
    });
}

TEST (ControlEffects, DelayIsTheBeatsBeforeTheFirstAnswer)
{
    // The clock starts when the first analysis window (1024 samples) has
    // heard the input; the answer comes Delay beats later, to within a block.
    auto firstAnswerAfter = [] (double beats, double tempo) {
        return [=] (const Played& played) {
            const double expected = 1024.0 / rate + beats * 60.0 / tempo;
            EXPECT_NEAR (played.seconds (played.notes.front().startSample), expected, 2.0 * block / rate);
        };
    };
    runRows ({
        { "one beat at 120", { { "Delay", 1 } }, firstAnswerAfter (1, 120.0) },
        { "two beats at 120", { { "Delay", 2 } }, firstAnswerAfter (2, 120.0) },
        { "five beats at 120", { { "Delay", 5 } }, firstAnswerAfter (5, 120.0) },
        { "two beats at 90", { { "Delay", 2 } }, firstAnswerAfter (2, 90.0), 90.0 },
    });
}

TEST (ControlEffects, FeelAndTimeSignatureGiveTheStepTimesAndTheCycle)
{
    // Rudiment 1 (x.) with one voice: a note every second step, each held for
    // one step (the rest releases it).
    auto everySecondStep = [] (double step) {
        return [step] (const Played& played) {
            const auto notes = played.notesOfRow (1);
            ASSERT_GE (notes.size(), 4u);
            for (size_t i = 1; i < notes.size(); ++i)
            {
                const double gap = played.seconds (notes[i].startSample - notes[i - 1].startSample);
                const double held = played.seconds (notes[i - 1].endSample - notes[i - 1].startSample);
                if (notes[i - 1].endSample == notes[i].startSample)
                    continue; // the cycle ended and the melody began again
                EXPECT_NEAR (gap, 2.0 * step, 2.0 * block / rate) << "note " << i;
                EXPECT_NEAR (held, step, 2.0 * block / rate) << "note " << i;
            }
        };
    };
    // Rudiment 3 (xxx...) laid over cycles of 2 x top steps: the cycle's
    // length shows in where the pattern begins again.
    auto strokesOfTripleRoll = [] (int top) {
        return [top] (const Played& played) {
            const auto steps = stepsInCycle (played, 1, stepSeconds (120.0), 2 * top);
            EXPECT_EQ (std::set<int> (steps.begin(), steps.end()), strokesInCycle ("xxx...", 2 * top));
        };
    };
    runRows ({
        { "eighths at 1x in 4/4", { { "Voices", 1 }, { "Rudiment", 1 } }, everySecondStep (stepSeconds (120.0)) },
        { "sixteenths at 2x", { { "Voices", 1 }, { "Rudiment", 1 }, { "Feel", 2 } }, everySecondStep (stepSeconds (120.0, 4, 2.0)) },
        { "quarters at 0.5x", { { "Voices", 1 }, { "Rudiment", 1 }, { "Feel", 0 } }, everySecondStep (stepSeconds (120.0, 4, 0.5)) },
        { "sixteenths in 6/8", { { "Voices", 1 }, { "Rudiment", 1 }, { "TimeSignatureTop", 6 }, { "TimeSignatureBottom", 8 } },
          everySecondStep (stepSeconds (120.0, 8)) },
        { "eighths at 75 bpm", { { "Voices", 1 }, { "Rudiment", 1 } }, everySecondStep (stepSeconds (75.0)), 75.0 },
        { "a 4/4 cycle of 8 steps", { { "Voices", 1 }, { "Rudiment", 3 } }, strokesOfTripleRoll (4) },
        { "a 5/4 cycle of 10 steps", { { "Voices", 1 }, { "Rudiment", 3 }, { "TimeSignatureTop", 5 } }, strokesOfTripleRoll (5) },
        { "a 7/4 cycle of 14 steps", { { "Voices", 1 }, { "Rudiment", 3 }, { "TimeSignatureTop", 7 } }, strokesOfTripleRoll (7) },
    });
}

TEST (ControlEffects, RudimentPlacesTheNotesOnItsStrokes)
{
    // The patterns of the manual's list, laid over a 4/4 cycle of 8 steps.
    auto strokes = [] (std::string pattern) {
        return [pattern] (const Played& played) {
            const auto steps = stepsInCycle (played, 1, stepSeconds (120.0), 8);
            EXPECT_EQ (std::set<int> (steps.begin(), steps.end()), strokesInCycle (pattern, 8));
        };
    };
    runRows ({
        { "Single Paradiddle", { { "Voices", 1 }, { "Rudiment", 5 } }, strokes ("x.xx.x..") },
        { "Double Paradiddle", { { "Voices", 1 }, { "Rudiment", 6 } }, strokes ("x.x.xx.x.x..") },
        { "Swiss Army Triplet", { { "Voices", 1 }, { "Rudiment", 10 } }, strokes ("xx...x") },
        { "Inverted Flam Tap", { { "Voices", 1 }, { "Rudiment", 11 } }, strokes ("x..x") },
        { "Single Dragadiddle", { { "Voices", 1 }, { "Rudiment", 15 } }, strokes ("xx.xx..x..") },
        { "Triple Ratamacue", { { "Voices", 1 }, { "Rudiment", 18 } }, strokes ("xxx.x....x.x") },
    });
}

TEST (ControlEffects, SeparationSpreadsTheVoicesAcrossTheSides)
{
    // Two voices on alternate steps (rudiment x., a step apart), the answer
    // alone: each note's balance, right over left, in dB.
    auto balances = [] (const Played& played, int row) {
        std::vector<double> result;
        for (const auto& note : played.notesOfRow (row))
        {
            const double from = played.seconds (note.startSample) + 0.03, to = played.seconds (note.endSample);
            const float left = rms (played.output, 0, from, to), right = rms (played.output, 1, from, to);
            if (left + right > 1e-3f)
                result.push_back (db ((double) right / std::max (left, 1e-9f)));
        }
        return result;
    };
    const Settings pair { { "Voices", 2 }, { "Offset", 1 }, { "Rudiment", 1 }, { "Mix", 1 } };
    auto with = [&] (float separation) {
        auto s = pair;
        s.push_back ({ "Separation", separation });
        return s;
    };
    std::map<float, std::pair<double, double>> spread; // separation: (row 1, row 2) mean balance
    for (float separation : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE ("Separation " + std::to_string (separation) + ", " + describe (with (separation)));
        const auto played = play (with (separation));
        const auto first = balances (played, 1), second = balances (played, 2);
        ASSERT_GE (first.size(), 3u);
        ASSERT_GE (second.size(), 3u);
        auto mean = [] (const std::vector<double>& v) { double m = 0; for (double x : v) m += x / (double) v.size(); return m; };
        spread[separation] = { mean (first), mean (second) };
    }
    // In the middle at 0; apart, on opposite sides, further with more Separation.
    EXPECT_NEAR (spread[0.0f].first, 0.0, 0.1);
    EXPECT_NEAR (spread[0.0f].second, 0.0, 0.1);
    EXPECT_LT (spread[0.5f].first, -1.0);
    EXPECT_GT (spread[0.5f].second, 1.0);
    EXPECT_LT (spread[1.0f].first, spread[0.5f].first - 3.0);
    EXPECT_GT (spread[1.0f].second, spread[0.5f].second + 3.0);
    EXPECT_LT (spread[1.0f].first, -12.0);
    EXPECT_GT (spread[1.0f].second, 12.0);
}

TEST (ControlEffects, PreAndVolumeFollowTheDecibelLawAndMixCrossFades)
{
    // Mix 0: the track alone, through Pre and Vol (whose -1 to 1 the editor
    // shows as 0 to 100 %): 0 (50 %) leaves it as it is, -0.5 (25 %) halves
    // it, 0.5 (75 %) gives +9 dB, 1 (100 %) +18 dB, -1 (0 %) silence.
    struct Level { const char* id; float value; double gainDb; };
    const Level levels[] = { { "Pregain", 0.0f, 0.0 },     { "Pregain", -0.5f, db (0.5) }, { "Pregain", 0.5f, 9.0 },
                             { "Pregain", 1.0f, 18.0 },    { "Pregain", -1.0f, -200.0 },   { "Volume", -0.5f, db (0.5) },
                             { "Volume", 0.5f, 9.0 },      { "Volume", 1.0f, 18.0 },       { "Volume", -1.0f, -200.0 } };
    for (const auto& level : levels)
    {
        const Settings settings { { "Mix", 0.0f }, { level.id, level.value } };
        SCOPED_TRACE (describe (settings));
        const auto played = play (settings);
        const float in = rms (played.input, 0, 1.0, 7.0), out = rms (played.output, 0, 1.0, 7.0);
        if (level.gainDb < -100.0)
        {
            EXPECT_LT (out, 1e-6f);
        }
        else
        {
            EXPECT_NEAR (db (out / in), level.gainDb, 0.1);
        }
    }

    // The same answer (the same seed) heard at Mix 0, 1 and between: at 50 %
    // the track and the answer both at full level; towards 0 % the answer
    // fades, towards 100 % the track, in proportion.
    const auto dry = play ({ { "Mix", 0.0f } }), wet = play ({ { "Mix", 1.0f } });
    ASSERT_GT (rms (wet.output, 0, 2.0, 7.0), 0.01f);
    struct Blend { float mix; float dryGain, wetGain; };
    for (const auto& blend : { Blend { 0.5f, 1.0f, 1.0f }, Blend { 0.25f, 1.0f, 0.5f }, Blend { 0.75f, 0.5f, 1.0f } })
    {
        SCOPED_TRACE ("Mix " + std::to_string (blend.mix));
        const auto mixed = play ({ { "Mix", blend.mix } });
        float worst = 0.0f;
        // From 0.1 s: the mixer's gains have settled from the parameter's start.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = (int) (0.1 * rate); i < mixed.output.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (mixed.output.getSample (ch, i) - blend.dryGain * dry.output.getSample (ch, i)
                                                   - blend.wetGain * wet.output.getSample (ch, i)));
        EXPECT_LT (worst, 1e-4f);
    }
}

TEST (ControlEffects, AttackDecaySustainAndReleaseShapeEachNote)
{
    // One voice at 30 bpm: each note held for a second (rudiment x.), the
    // answer alone. Its level in 10 ms slices against the envelope's straight
    // ramps: up over A, down over D to S (a share of the peak), down over R
    // from where it was released.
    auto levelAt = [] (const Played& played, double t) { return rms (played.output, 0, t - 0.005, t + 0.005); };
    auto shape = [&] (double attack, double decay, double sustain, double release) {
        return [=] (const Played& played) {
            const auto notes = played.notesOfRow (1);
            ASSERT_GE (notes.size(), 2u);
            const double start = played.seconds (notes[0].startSample), end = played.seconds (notes[0].endSample);
            ASSERT_GT (end - start, attack + decay + 0.2);
            // The slices are 10 ms long: the halves of ramps that short are not measured.
            float peak = 0.0f;
            for (int k = 0; k < 4; ++k)
                peak = std::max (peak, levelAt (played, start + attack + 0.005 * k));
            const float held = levelAt (played, end - 0.05);
            ASSERT_GT (peak, 0.01f);
            if (attack >= 0.1)
            {
                EXPECT_NEAR (levelAt (played, start + attack / 2) / peak, 0.5, 0.1) << "half way up the attack";
            }
            else
            {
                EXPECT_LT (levelAt (played, start - 0.01), 0.01f * peak) << "before the note";
            }
            if (decay >= 0.1)
            {
                EXPECT_NEAR (levelAt (played, start + attack + decay / 2) / peak, (1.0 + sustain) / 2, 0.08) << "half way down the decay";
            }
            EXPECT_NEAR (held / peak, sustain, 0.05) << "the sustain level";
            EXPECT_NEAR (levelAt (played, end + release / 2) / held, 0.5, 0.1) << "half way through the release";
            EXPECT_LT (levelAt (played, end + release + 0.02) / held, 0.02f) << "after the release";
        };
    };
    const Settings one { { "Voices", 1 }, { "Rudiment", 1 }, { "Mix", 1 } };
    auto with = [&] (Settings extra) {
        auto s = one;
        s.insert (s.end(), extra.begin(), extra.end());
        return s;
    };
    runRows ({
        { "a slow attack", with ({ { "Attack", 0.3f }, { "Decay", 0.01f }, { "Sustain", 1.0f }, { "Release", 0.2f } }),
          shape (0.3, 0.01, 1.0, 0.2), 30.0 },
        { "a decay to a quarter", with ({ { "Attack", 0.01f }, { "Decay", 0.4f }, { "Sustain", 0.25f }, { "Release", 0.2f } }),
          shape (0.01, 0.4, 0.25, 0.2), 30.0 },
        { "a long release", with ({ { "Attack", 0.05f }, { "Decay", 0.1f }, { "Sustain", 0.6f }, { "Release", 0.6f } }),
          shape (0.05, 0.1, 0.6, 0.6), 30.0 },
    });
}
