#include "editor/ControlItems.h"

const juce::StringArray& feelItems()
{
    static const juce::StringArray items { "0.5x", "1x", "2x" };
    return items;
}

const juce::StringArray& rootItems()
{
    static const juce::StringArray items { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B" };
    return items;
}

const juce::StringArray& rudimentItems()
{
    static const juce::StringArray items {
        "Single Stroke Roll", "Single Stroke Four", "Triple Stroke Roll", "Double Stroke Roll",
        "Single Paradiddle", "Double Paradiddle", "Triple Paradiddle", "Paradiddle-Diddle",
        "Single Flammed Mill", "Swiss Army Triplet", "Inverted Flam Tap", "Flam Drag",
        "Double Drag Tap", "Lesson 25", "Single Dragadiddle", "Drag Paradiddle #2",
        "Double Ratamacue", "Triple Ratamacue", "Random"
    };
    return items;
}

const juce::StringArray& scaleItems()
{
    static const juce::StringArray items {
        "Major (Ionian)", "Natural Minor (Aeolian)", "Harmonic Minor", "Dorian",
        "Phrygian", "Lydian", "Mixolydian", "Locrian",
        "Major Pentatonic", "Minor Pentatonic", "Major Blues", "Minor Blues",
        "Diminished Whole-Half", "Diminished Half-Whole", "Whole Tone", "Chromatic"
    };
    return items;
}
