/*
 * These tests check the rudiment and scale tables: their lengths, their stroke and stop cells,
 * their scale intervals, and that their selector names come in parameter order. laidOut lays a
 * rudiment out through generateMelody with a random source that returns zero and chaos 0, so the
 * output is fixed. It then reads grid row 1 back, mapping the base note 60 to Stroke. The results
 * show that the generator's rudiment setting is one above the table index.
 */
#include "sequencer/Generator.h"
#include "sequencer/MelodyGrid.h"
#include "sequencer/Tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    constexpr int S = MelodyGrid::Stroke;
    constexpr int x = MelodyGrid::Stop;

    // The rudiment's cells laid over `steps` steps by the generator, read back
    // with every stroke turned into the base note 60 (Range 0, ordered).
    std::vector<int> laidOut (int rudiment, int steps)
    {
        // Both draws return 0, so the generator's output depends only on the settings.
        struct NoRandom : RandomSource
        {
            int nextInt (int) override { return 0; }
            float nextFloat() override { return 0.0f; }
        } random;

        GeneratorSettings s;
        s.rudiment = rudiment;
        // The row comes out twice the top in length, so a top of 4 gives 8 cells.
        s.timeSignatureTop = steps / 2;
        s.voices = 1;
        s.range = 0;
        s.chaos = 0.0f;
        const MelodyGrid grid = generateMelody (s, random);

        std::vector<int> cells;
        for (int k = 0; k < grid.rowLength(); ++k)
        {
            // Stops pass through unchanged, so any note other than 60 would show up as itself and
            // fail the comparison.
            const int c = grid.cell (1, k);
            cells.push_back (c == 60 ? S : c);
        }
        return cells;
    }

    std::vector<int> cellsOf (const RudimentPattern& p)
    {
        // Only the first length cells belong to the pattern; the rest of the cells array is
        // ignored.
        return std::vector<int> (p.cells.begin(), p.cells.begin() + p.length);
    }
}

TEST (RudimentTable, RowsAreStrokesAndStopsStartingWithAStroke)
{
    const int lengths[rudimentCount] = { 2, 8, 6, 4, 8, 12, 16, 6, 8, 6, 4, 8, 6, 12, 10, 12, 10, 12 };
    for (int r = 0; r < rudimentCount; ++r)
    {
        const auto& row = rudimentPatterns[static_cast<size_t> (r)];
        EXPECT_EQ (row.length, lengths[r]) << rudimentNames[static_cast<size_t> (r)];
        EXPECT_EQ (row.cells[0], S) << rudimentNames[static_cast<size_t> (r)];
        for (int c : cellsOf (row))
            EXPECT_TRUE (c == S || c == x) << rudimentNames[static_cast<size_t> (r)];
    }
}

TEST (RudimentTable, SpotRowsMatchTheirSticking)
{
    EXPECT_EQ (cellsOf (rudimentPatterns[4]), (std::vector<int> { S, x, S, S, x, S, x, x }));            // Single Paradiddle
    EXPECT_EQ (cellsOf (rudimentPatterns[17]), (std::vector<int> { S, S, S, x, S, x, x, x, x, S, x, S })); // Triple Ratamacue
    // Rows 9 and 12 have the same sticking even though their names differ.
    EXPECT_EQ (cellsOf (rudimentPatterns[9]), cellsOf (rudimentPatterns[12]));                           // identical rows
}

TEST (RudimentTable, ShortRowsRepeatAndLongRowsAreCut)
{
    // Setting 1 is table row 0, {S, x}, repeated four times. Setting 3 is row 2, S S S x x x,
    // which wraps to its first two cells. Setting 7 is row 6, 16 cells, cut to 8.
    EXPECT_EQ (laidOut (1, 8), (std::vector<int> { S, x, S, x, S, x, S, x }));
    EXPECT_EQ (laidOut (3, 8), (std::vector<int> { S, S, S, x, x, x, S, S }));
    const auto triple = cellsOf (rudimentPatterns[6]);
    EXPECT_EQ (laidOut (7, 8), std::vector<int> (triple.begin(), triple.begin() + 8));
}

TEST (ScaleTable, RowsAscendFromZeroWithinAnOctave)
{
    const int counts[scaleCount] = { 7, 7, 7, 7, 7, 7, 7, 7, 5, 5, 6, 6, 8, 8, 6, 12 };
    for (int r = 0; r < scaleCount; ++r)
    {
        const auto& row = scaleIntervals[static_cast<size_t> (r)];
        EXPECT_EQ (row.count, counts[r]) << scaleNames[static_cast<size_t> (r)];
        EXPECT_EQ (row.intervals[0], 0) << scaleNames[static_cast<size_t> (r)];
        for (int i = 1; i < row.count; ++i)
        {
            EXPECT_LT (row.intervals[static_cast<size_t> (i - 1)], row.intervals[static_cast<size_t> (i)]);
            // Strictly ascending and at most 11 keeps each row inside one octave above its root at
            // 0.
            EXPECT_LE (row.intervals[static_cast<size_t> (i)], 11);
        }
    }
    EXPECT_EQ (std::vector<int> (scaleIntervals[2].intervals.begin(), scaleIntervals[2].intervals.begin() + 7),
               (std::vector<int> { 0, 2, 3, 5, 7, 8, 11 })); // Harmonic Minor
}

TEST (TableNames, SelectorTextsInParameterOrder)
{
    // The 19 rudiment names end with "Random", one selector entry after the patterns.
    ASSERT_EQ (rudimentNames.size(), 19u);
    ASSERT_EQ (scaleNames.size(), 16u);
    EXPECT_EQ (std::string (rudimentNames[0]), "Single Stroke Roll");
    EXPECT_EQ (std::string (rudimentNames[15]), "Drag Paradiddle #2");
    EXPECT_EQ (std::string (rudimentNames[18]), "Random");
    EXPECT_EQ (std::string (scaleNames[0]), "Major (Ionian)");
    EXPECT_EQ (std::string (scaleNames[12]), "Diminished Whole-Half");
    EXPECT_EQ (std::string (scaleNames[15]), "Chromatic");
}
