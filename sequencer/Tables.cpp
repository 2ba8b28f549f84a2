#include "sequencer/Tables.h"

#include "sequencer/MelodyGrid.h"

namespace
{
constexpr int S = MelodyGrid::Stroke; // right hand: gets a note
constexpr int x = MelodyGrid::Stop;   // left hand: silence
}

// A table, aligned by hand.
// clang-format off
const std::array<RudimentPattern, rudimentCount> rudimentPatterns { {
    { 2,  { S, x } },                                          // Single Stroke Roll
    { 8,  { S, x, S, x, x, S, x, S } },                        // Single Stroke Four
    { 6,  { S, S, S, x, x, x } },                              // Triple Stroke Roll
    { 4,  { S, S, x, x } },                                    // Double Stroke Roll
    { 8,  { S, x, S, S, x, S, x, x } },                        // Single Paradiddle
    { 12, { S, x, S, x, S, S, x, S, x, S, x, x } },            // Double Paradiddle
    { 16, { S, x, S, x, S, x, S, S, x, S, x, S, x, S, x, x } },// Triple Paradiddle
    { 6,  { S, x, S, S, x, x } },                              // Paradiddle-Diddle
    { 8,  { S, S, x, S, x, x, S, x } },                        // Single Flammed Mill
    { 6,  { S, S, x, x, x, S } },                              // Swiss Army Triplet
    { 4,  { S, x, x, S } },                                    // Inverted Flam Tap
    { 8,  { S, x, x, S, x, S, S, x } },                        // Flam Drag
    { 6,  { S, S, x, x, x, S } },                              // Double Drag Tap
    { 12, { S, x, S, S, x, S, x, S, x, x, S, x } },            // Lesson 25
    { 10, { S, S, x, S, S, x, x, S, x, x } },                  // Single Dragadiddle
    { 12, { S, S, S, x, S, S, x, x, x, S, x, x } },            // Drag Paradiddle #2
    { 10, { S, S, x, S, x, x, x, S, x, S } },                  // Double Ratamacue
    { 12, { S, S, S, x, S, x, x, x, x, S, x, S } },            // Triple Ratamacue
} };

const std::array<ScaleIntervals, scaleCount> scaleIntervals { {
    { 7,  { 0, 2, 4, 5, 7, 9, 11 } },                 // Major (Ionian)
    { 7,  { 0, 2, 3, 5, 7, 8, 10 } },                 // Natural Minor (Aeolian)
    { 7,  { 0, 2, 3, 5, 7, 8, 11 } },                 // Harmonic Minor
    { 7,  { 0, 2, 3, 5, 7, 9, 10 } },                 // Dorian
    { 7,  { 0, 1, 3, 5, 7, 8, 10 } },                 // Phrygian
    { 7,  { 0, 2, 4, 6, 7, 9, 11 } },                 // Lydian
    { 7,  { 0, 2, 4, 5, 7, 9, 10 } },                 // Mixolydian
    { 7,  { 0, 1, 3, 5, 6, 8, 10 } },                 // Locrian
    { 5,  { 0, 2, 4, 7, 9 } },                        // Major Pentatonic
    { 5,  { 0, 3, 5, 7, 10 } },                       // Minor Pentatonic
    { 6,  { 0, 2, 3, 4, 7, 9 } },                     // Major Blues
    { 6,  { 0, 3, 5, 6, 7, 10 } },                    // Minor Blues
    { 8,  { 0, 2, 3, 5, 6, 8, 9, 11 } },              // Diminished Whole-Half
    { 8,  { 0, 1, 3, 4, 6, 7, 9, 10 } },              // Diminished Half-Whole
    { 6,  { 0, 2, 4, 6, 8, 10 } },                    // Whole Tone
    { 12, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } }, // Chromatic
} };
// clang-format on

const std::array<const char*, rudimentCount + 1> rudimentNames {
    "Single Stroke Roll",
    "Single Stroke Four",
    "Triple Stroke Roll",
    "Double Stroke Roll",
    "Single Paradiddle",
    "Double Paradiddle",
    "Triple Paradiddle",
    "Paradiddle-Diddle",
    "Single Flammed Mill",
    "Swiss Army Triplet",
    "Inverted Flam Tap",
    "Flam Drag",
    "Double Drag Tap",
    "Lesson 25",
    "Single Dragadiddle",
    "Drag Paradiddle #2",
    "Double Ratamacue",
    "Triple Ratamacue",
    "Random",
};

const std::array<const char*, scaleCount> scaleNames {
    "Major (Ionian)",
    "Natural Minor (Aeolian)",
    "Harmonic Minor",
    "Dorian",
    "Phrygian",
    "Lydian",
    "Mixolydian",
    "Locrian",
    "Major Pentatonic",
    "Minor Pentatonic",
    "Major Blues",
    "Minor Blues",
    "Diminished Whole-Half",
    "Diminished Half-Whole",
    "Whole Tone",
    "Chromatic",
};
