/*
 * Tests the melody generator and its grid: pitch pools built from Root, Octave, Range and Scale,
 * grids filled from rudiment patterns and shifted per voice, and the order and bounds of random
 * draws. Scripted and seeded random sources stand in for the real one, so each test can set every
 * draw and then check the grid and the draw log. Chaos 0 grids are compared cell by cell. Chaos 1
 * grids are checked against their pool.
 */
#include "sequencer/Generator.h"
#include "sequencer/MelodyGrid.h"
#include "sequencer/Tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace
{
    constexpr int S = MelodyGrid::Stop;
    constexpr int H = MelodyGrid::Hold;

    // Hands out queued values (0 when a queue runs dry) and logs every draw as
    // "F" or "I<bound>".
    class ScriptedRandom : public RandomSource
    {
    public:
        std::deque<float> floats;
        std::deque<int> ints;
        std::vector<std::string> log;

        // Each call logs its bound, such as "I14", before taking from the queue. The log therefore
        // shows the requested bound even when the queue is empty and 0 comes back.
        int nextInt (int bound) override
        {
            log.push_back ("I" + std::to_string (bound));
            if (ints.empty())
                return 0;
            const int v = ints.front();
            ints.pop_front();
            return v;
        }

        float nextFloat() override
        {
            log.push_back ("F");
            if (floats.empty())
                return 0.0f;
            const float v = floats.front();
            floats.pop_front();
            return v;
        }

        // Counts log entries that begin with the prefix: rfind at position 0 only matches a
        // prefix. So count ("I") counts integer draws of any bound.
        int count (const std::string& prefix) const
        {
            return static_cast<int> (std::count_if (log.begin(), log.end(), [&] (const std::string& s) {
                return s.rfind (prefix, 0) == 0;
            }));
        }
    };

    // Small deterministic generator with the same contract as the real one.
    class LcgRandom : public RandomSource
    {
    public:
        // Same seed, same sequence. The bounds are kept so a test can check how many integer draws
        // were made and with what bound.
        explicit LcgRandom (uint32_t seed) : state (seed) {}
        std::vector<int> intBounds;

        int nextInt (int bound) override
        {
            intBounds.push_back (bound);
            return static_cast<int> (next() % static_cast<uint32_t> (bound));
        }
        // next() gives 24 bits and 16777216 is 2^24, so floats fall in [0, 1) and never reach 1.
        float nextFloat() override { return static_cast<float> (next()) / 16777216.0f; }

    private:
        uint32_t next()
        {
            // A 32-bit linear congruential step that relies on unsigned wraparound. Only the top
            // 24 bits are used because the low bits of such a generator repeat with short periods.
            state = state * 1664525u + 1013904223u;
            return state >> 8; // 24 bits
        }
        uint32_t state;
    };

    // Chaos 0 takes every note from the pool in order. Together with ScriptedRandom, this makes a
    // grid depend only on the settings.
    GeneratorSettings orderedDefaults()
    {
        GeneratorSettings s;
        s.chaos = 0.0f;
        return s;
    }

    // Reads the cells 0 to rowLength() - 1, so the vector is as long as the grid's row and never
    // includes the Hold reads beyond it.
    std::vector<int> rowOf (const MelodyGrid& grid, int row)
    {
        std::vector<int> cells;
        for (int k = 0; k < grid.rowLength(); ++k)
            cells.push_back (grid.cell (row, k));
        return cells;
    }

    // Keeps only the first pool.size entries. Anything stored after them is not part of the pool.
    std::vector<int> poolOf (const GeneratorSettings& s)
    {
        const PitchPool pool = buildPitchPool (SettingsParameterSource (s));
        return std::vector<int> (pool.notes.begin(), pool.notes.begin() + pool.size);
    }

    // Cell k moves to (k + shift) mod size. For example, {a, b, c} rotated by 1 becomes {c, a, b},
    // and a shift equal to the size changes nothing.
    std::vector<int> rotatedRight (const std::vector<int>& row, int shift)
    {
        std::vector<int> out (row.size());
        for (size_t k = 0; k < row.size(); ++k)
            out[(k + static_cast<size_t> (shift)) % row.size()] = row[k];
        return out;
    }

    // Counts the non-negative cells in rows 1 to voices as notes. Rows past Voices are not read.
    int strokesIn (const MelodyGrid& grid, int voices)
    {
        int notes = 0;
        for (int r = 1; r <= voices; ++r)
            for (int c : rowOf (grid, r))
                notes += c >= 0 ? 1 : 0;
        return notes;
    }
}

//==============================================================================
TEST (MelodyGrid, SilentGridIsSixRowsOfSixtyFourStops)
{
    const MelodyGrid grid = MelodyGrid::silent();
    ASSERT_EQ (grid.rowLength(), 64);
    for (int r = 1; r <= 6; ++r)
        EXPECT_EQ (rowOf (grid, r), std::vector<int> (64, S)) << "row " << r;
}

TEST (MelodyGrid, ReadsOutsideTheStoredCellsAreHold)
{
    // An 8-step grid of Stop cells. Writes and reads at index 8 or more, or outside rows 1 to 6,
    // fall outside the stored cells.
    MelodyGrid grid = MelodyGrid::filled (8, S);
    grid.setCell (1, 7, 60);
    grid.setCell (1, 8, 61); // beyond the row: ignored
    EXPECT_EQ (grid.cell (1, 7), 60);
    EXPECT_EQ (grid.cell (1, 8), H);  // a cycle restarted with more steps than the grid
    EXPECT_EQ (grid.cell (1, 63), H);
    EXPECT_EQ (grid.cell (1, -1), H);
    EXPECT_EQ (grid.cell (0, 0), H);
    EXPECT_EQ (grid.cell (7, 0), H);
}

//==============================================================================
namespace
{
    struct PoolCase
    {
        const char* name;
        int root, octave, range, scale;
        std::vector<int> pool;
    };
}

class PitchPoolTable : public ::testing::TestWithParam<PoolCase> {};

// Worked cases: root 0 at octave 5 starts at 60. Range 2 walks two octaves up the scale (14 notes)
// and range -1 walks one octave down (7 notes). Notes are clamped to 24 to 127, and a repeat after
// clamping is dropped, so only one 127 or one 24 remains.
TEST_P (PitchPoolTable, WalksClampsAndDropsRepeats)
{
    const auto& c = GetParam();
    GeneratorSettings s;
    s.root = c.root;
    s.octave = c.octave;
    s.range = c.range;
    s.scale = c.scale;
    EXPECT_EQ (poolOf (s), c.pool);
}

INSTANTIATE_TEST_SUITE_P (
    Generator, PitchPoolTable,
    ::testing::Values (
        PoolCase { "TwoOctavesUpInCMajor", 0, 5, 2, 1, { 60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79, 81, 83 } },
        PoolCase { "OneOctaveDown", 0, 5, -1, 1, { 60, 59, 57, 55, 53, 52, 50 } },
        PoolCase { "RangeZeroIgnoresTheScale", 1, 5, 0, 1, { 61 } },
        PoolCase { "TopEndClampsToOneNote127", 11, 8, 4, 1,
                   { 107, 109, 111, 112, 114, 116, 118, 119, 121, 123, 124, 126, 127 } },
        PoolCase { "BottomEndClampsToOneNote24", 0, 2, -4, 1, { 24 } },
        PoolCase { "RootShiftsTheScale", 9, 4, 1, 10, { 57, 60, 62, 64, 67 } }), // A minor pentatonic
    [] (const auto& info) { return std::string (info.param.name); });

// Membership has to wrap negative notes into a pitch class correctly: -1 must act like 11 (B), not
// like a negative remainder.
TEST (Generator, ScaleMembershipHandlesNegativeNotes)
{
    EXPECT_TRUE (isScaleMember (-1, 0, 1));   // B in C major
    EXPECT_FALSE (isScaleMember (-2, 0, 1));  // Bb
    EXPECT_TRUE (isScaleMember (-12, 0, 1));  // C
    EXPECT_TRUE (isScaleMember (-11, 1, 1));  // C# root of C# major
    EXPECT_FALSE (isScaleMember (-11, 0, 1)); // C# in C major
}

//==============================================================================
namespace
{
    struct GridCase
    {
        const char* name;
        GeneratorSettings settings;
        std::vector<std::vector<int>> voiceRows; // rows 1 ... Voices; the rest must be Hold
    };
}

namespace
{
    GeneratorSettings with (GeneratorSettings s, int voices, int rudiment, int offset, int range = 2)
    {
        s.voices = voices;
        s.rudiment = rudiment;
        s.offset = offset;
        s.range = range;
        return s;
    }
}

class OrderedGridTable : public ::testing::TestWithParam<GridCase> {};

TEST_P (OrderedGridTable, ChaosZeroPlaysThePoolInOrder)
{
    const auto& c = GetParam();
    ScriptedRandom random;
    const MelodyGrid grid = generateMelody (c.settings, random);

    // The grid has two steps per beat of the time signature, so 4/4 gives 8 steps.
    const int steps = 2 * c.settings.timeSignatureTop;
    ASSERT_EQ (grid.rowLength(), steps);
    for (int r = 1; r <= 6; ++r)
    {
        // Rows listed in the case are checked as given. Every row past them must be all Hold.
        const auto expected = r <= static_cast<int> (c.voiceRows.size()) ? c.voiceRows[static_cast<size_t> (r - 1)]
                                                                        : std::vector<int> (static_cast<size_t> (steps), H);
        EXPECT_EQ (rowOf (grid, r), expected) << "row " << r;
    }
    // With Chaos 0 no pool index is drawn at random, so no integer draw may happen.
    EXPECT_EQ (random.count ("I"), 0);
}

INSTANTIATE_TEST_SUITE_P (
    Generator, OrderedGridTable,
    ::testing::Values (
        GridCase { "Defaults", orderedDefaults(),
                   { { 60, S, 62, S, 64, S, 65, S }, { S, 60, S, 62, S, 64, S, 65 } } },
        GridCase { "ParadiddleThreeVoicesOffsetThree", with (orderedDefaults(), 3, 5, 3),
                   { { 60, S, 62, 64, S, 65, S, S }, { 65, S, S, 60, S, 62, 64, S }, { 62, 64, S, 65, S, S, 60, S } } },
        GridCase { "RangeZeroGivesTheBaseNoteEverywhere", with (orderedDefaults(), 2, 3, 1, 0),
                   { { 60, 60, 60, S, S, S, 60, 60 }, { 60, 60, 60, 60, S, S, S, 60 } } }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
namespace
{
    struct ShiftCase
    {
        int top, offset;
        std::vector<int> shifts; // per voice
    };
}

class VoiceShiftTable : public ::testing::TestWithParam<ShiftCase> {};

// The expected shift for voice i (counting from 0) is i × offset mod steps. For example, top 4
// gives 8 steps and offset 31 gives 31, 62, 93 and 124 mod 8, which are 7, 6, 5 and 4. Offset 8 on
// 8 steps rotates by 0.
TEST_P (VoiceShiftTable, EachVoiceIsTheFirstRotatedRight)
{
    const auto& c = GetParam();
    GeneratorSettings s = orderedDefaults();
    s.timeSignatureTop = c.top;
    s.offset = c.offset;
    s.voices = static_cast<int> (c.shifts.size());
    s.rudiment = 5; // asymmetric, so every rotation looks different

    ScriptedRandom random;
    const MelodyGrid grid = generateMelody (s, random);
    const auto first = rowOf (grid, 1);
    for (size_t i = 0; i < c.shifts.size(); ++i)
        EXPECT_EQ (rowOf (grid, static_cast<int> (i) + 1), rotatedRight (first, c.shifts[i])) << "voice " << i + 1;
}

INSTANTIATE_TEST_SUITE_P (Generator, VoiceShiftTable,
                          ::testing::Values (ShiftCase { 4, 31, { 0, 7, 6, 5, 4 } },
                                             ShiftCase { 4, 8, { 0, 0, 0, 0, 0 } },
                                             ShiftCase { 4, 16, { 0, 0, 0 } },
                                             ShiftCase { 2, 4, { 0, 0, 0, 0 } },
                                             ShiftCase { 4, 0, { 0, 0 } },
                                             ShiftCase { 3, 5, { 0, 5, 4, 3 } }));

//==============================================================================
TEST (Generator, ChaosZeroDrawsOneFloatPerStrokeAndNoIntegers)
{
    // Rudiments 1 to 18 on a 64-step grid with 5 voices. Every stroke still draws one float, the
    // one that decides between an ordered and a random note, even though Chaos 0 always picks
    // ordered.
    for (int rudiment = 1; rudiment <= 18; ++rudiment)
    {
        GeneratorSettings s = orderedDefaults();
        s.rudiment = rudiment;
        s.voices = 5;
        s.timeSignatureTop = 32;
        ScriptedRandom random;
        const MelodyGrid grid = generateMelody (s, random);
        EXPECT_EQ (random.count ("I"), 0) << "rudiment " << rudiment;
        EXPECT_EQ (random.count ("F"), strokesIn (grid, 5)) << "rudiment " << rudiment;
    }
}

// Chaos 1 makes every stroke random. So each stroke makes exactly one integer draw bounded by the
// pool's size, and every note must come from the pool.
TEST (Generator, ChaosOneTakesEveryNoteFromThePoolAtRandom)
{
    GeneratorSettings s;
    s.chaos = 1.0f;
    s.voices = 5;
    s.rudiment = 7;
    s.timeSignatureTop = 32;
    s.scale = 9;
    const auto pool = poolOf (s);

    for (uint32_t seed = 1; seed <= 20; ++seed)
    {
        LcgRandom random (seed);
        const MelodyGrid grid = generateMelody (s, random);
        EXPECT_EQ (static_cast<int> (random.intBounds.size()), strokesIn (grid, 5));
        for (int bound : random.intBounds)
            EXPECT_EQ (bound, static_cast<int> (pool.size()));
        for (int r = 1; r <= 5; ++r)
            for (int c : rowOf (grid, r))
            {
                if (c < 0)
                    continue;
                EXPECT_NE (std::find (pool.begin(), pool.end(), c), pool.end()) << "note " << c;
            }
    }
}

// With the random rudiment, the first draw picks the pattern with bound 18. Queueing drawn selects
// each pattern row in turn. Range 0 turns every stroke into the base note 60, while Stop and Hold
// cells pass through, and the pattern repeats modulo its length to fill 16 steps.
TEST (Generator, RandomRudimentReachesEveryRow)
{
    for (int drawn = 0; drawn < rudimentCount; ++drawn)
    {
        GeneratorSettings s = orderedDefaults();
        s.rudiment = randomRudiment;
        s.voices = 1;
        s.range = 0;
        s.timeSignatureTop = 8; // 16 steps: the longest rudiment fits once

        ScriptedRandom random;
        random.ints = { drawn };
        const MelodyGrid grid = generateMelody (s, random);

        const auto& pattern = rudimentPatterns[static_cast<size_t> (drawn)];
        std::vector<int> expected;
        for (int k = 0; k < 16; ++k)
        {
            const int cell = pattern.cells[static_cast<size_t> (k % pattern.length)];
            expected.push_back (cell == MelodyGrid::Stroke ? 60 : cell);
        }
        EXPECT_EQ (rowOf (grid, 1), expected) << "row " << drawn;
        ASSERT_FALSE (random.log.empty());
        EXPECT_EQ (random.log.front(), "I18");
    }
}

TEST (Generator, DrawOrderIsRudimentThenPerStrokeFloatAndMaybeInteger)
{
    GeneratorSettings s;
    s.rudiment = randomRudiment;
    s.voices = 2;
    s.timeSignatureTop = 1;
    s.offset = 1;
    s.chaos = 0.5f;

    ScriptedRandom random;
    random.ints = { 0, 3, 5 };          // Single Stroke Roll, Double Stroke Roll, pool index 5
    random.floats = { 0.2f, 0.5f, 0.1f }; // ordered, random (x = 1 - Chaos is not below it), ordered
    const MelodyGrid grid = generateMelody (s, random);

    // The rudiment is drawn again for each voice, before that voice's strokes. Each stroke draws a
    // float, and an integer follows only when the stroke goes random. Voice 1's Single Stroke Roll
    // has one stroke in the 2 steps, and voice 2's Double Stroke Roll has two.
    EXPECT_EQ (random.log, (std::vector<std::string> { "I18", "F", "I18", "F", "I14", "F" }));
    EXPECT_EQ (rowOf (grid, 1), (std::vector<int> { 60, S }));
    // Voice 2 before its one-step shift: pool[5] = 69, then pool[1 % 14] = 62.
    EXPECT_EQ (rowOf (grid, 2), (std::vector<int> { 62, 69 }));
}

TEST (Generator, VoicesIsReadAgainBeforeEveryVoice)
{
    // Voices drops from 3 to 1 once the first voice is under way.
    struct DroppingVoices : ParameterSource
    {
        SettingsParameterSource base { orderedDefaults() };
        // The counter is mutable because get() is const. It counts how many times Voices is read,
        // so the first read can differ from the later ones.
        mutable int voiceReads = 0;
        float get (GeneratorParam id) const override
        {
            if (id == GeneratorParam::Voices)
                return ++voiceReads == 1 ? 3.0f : 1.0f;
            return base.get (id);
        }
    } params;

    ScriptedRandom random;
    const MelodyGrid grid = generateMelody (params, random);
    EXPECT_EQ (rowOf (grid, 1), (std::vector<int> { 60, S, 62, S, 64, S, 65, S }));
    // The second read, after voice 1, returns 1, so generation stops and row 2 keeps Hold. A
    // single read at the start would have filled three rows.
    EXPECT_EQ (rowOf (grid, 2), std::vector<int> (8, H));
}
