#pragma once

#include <array>

// Constant rhythm and pitch tables of the generator. Row n of each table belongs
// to the parameter value n (Rudiment 1 ... 18, Scale 1 ... 16), so readers index
// with the value minus one.

constexpr int rudimentCount = 18;  // rows of rudimentPatterns
constexpr int randomRudiment = 19; // Rudiment value meaning "a random row per voice"
constexpr int maxRudimentLength = 16;
constexpr int scaleCount = 16;

// A drum rudiment's sticking: right-hand strokes are MelodyGrid::Stroke,
// left-hand strokes MelodyGrid::Stop. Only the first `length` cells are used.
struct RudimentPattern
{
    int length;
    std::array<int, maxRudimentLength> cells;
};

// Ascending semitone offsets above the root (0 ... 11, always starting with 0).
// Only the first `count` entries are used.
struct ScaleIntervals
{
    int count;
    std::array<int, 12> intervals;
};

extern const std::array<RudimentPattern, rudimentCount> rudimentPatterns;
extern const std::array<ScaleIntervals, scaleCount> scaleIntervals;

// Texts of the editor's selectors, in parameter order ("Random" is Rudiment 19).
extern const std::array<const char*, rudimentCount + 1> rudimentNames;
extern const std::array<const char*, scaleCount> scaleNames;
