/*
 * Holds the factory presets: each has a name, a category, a description and a settings string of
 * ID=VALUE tokens. findFactoryPreset finds a preset by its name. plainValuesOf turns a settings
 * string into a full array of plain values. It starts from every parameter's default and overrides
 * only the IDs the string names, so a preset states just what differs from the defaults.
 */
#include "processor/FactoryPresets.h"

#include "processor/ParameterText.h"

#include <cmath>

// Every preset below names one of these categories in its second field.
const char* const factoryPresetCategories[] = {
    "Quiet support", "Rounds and canons", "Bass pedal", "Shimmer", "Percussive", "Ambient pads", "Odd meters", "Chaos textures",
};
// The count comes from the array's size, 8 here, so adding a category needs no other change.
const int factoryPresetCategoryCount = (int) (sizeof (factoryPresetCategories) / sizeof (factoryPresetCategories[0]));

// clang-format off
const FactoryPreset factoryPresets[] = {
    { "Gentle Third", "Quiet support", "one soft voice from E, a third above a melody in C, in slow half notes",
      "Feel=0.5x TimeSignatureTop=2 TimeSignatureBottom=2 Rudiment=11 Root=E Scale=10 Chaos=0.2 Range=1 Voices=1 Sustain=0.7" },
    { "Sixth Above", "Quiet support", "one voice from A, a sixth above a melody in C, in pairs of quarter notes",
      "Feel=0.5x Rudiment=4 Root=A Scale=10 Chaos=0.1 Range=1 Voices=1 Attack=0.05 Release=1.5" },
    { "Round for Three", "Rounds and canons", "three voices sing one pentatonic line, each entering three steps after the last",
      "Rudiment=3 Scale=9 Chaos=0 Range=1 Voices=3 Offset=3 Volume=-0.1" },
    { "Five-Voice Canon", "Rounds and canons", "five voices in half time on one paradiddle line, each three steps behind",
      "Feel=0.5x Rudiment=5 Scale=9 Chaos=0 Voices=5 Offset=3 Volume=-0.15" },
    { "Tonic Pedal", "Bass pedal", "the root two octaves below middle C, pulsing in half time under the melody",
      "Feel=0.5x Rudiment=3 Octave=3 Range=0 Voices=1 Release=1.5" },
    { "Walking Bass", "Bass pedal", "one low voice walking the pentatonic scale up from the root two octaves down",
      "Rudiment=2 Octave=3 Scale=9 Chaos=0.3 Range=1 Voices=1" },
    { "Octave Sparkle", "Shimmer", "two pentatonic voices two octaves up, each note ringing on for three seconds",
      "Rudiment=2 Octave=7 Scale=9 Chaos=0.5 Range=1 Decay=0.4 Sustain=0.6 Release=3 Separation=0.9 Volume=-0.15" },
    { "Glass Halo", "Shimmer", "three slow Lydian voices an octave and more above, ringing for five seconds",
      "Feel=0.5x Octave=6 Scale=6 Chaos=0.4 Voices=3 Attack=0.1 Sustain=0.5 Release=5" },
    { "Snare Chatter", "Percussive", "two voices of short random plucks in double-time triple ratamacues",
      "Feel=2x Rudiment=18 Chaos=1 Decay=0.08 Sustain=0.1 Release=0.05 Mix=0.6" },
    { "Pizzicato Run", "Percussive", "one voice plucking up the pentatonic scale in double-time drag paradiddles",
      "Feel=2x Rudiment=16 Scale=9 Chaos=0 Voices=1 Decay=0.12 Sustain=0.2 Release=0.1 Mix=0.6" },
    { "Slow Bloom", "Ambient pads", "three pentatonic voices in half time that swell in and fade over four seconds",
      "Feel=0.5x Rudiment=4 Scale=9 Chaos=0.3 Range=1 Voices=3 Attack=0.8 Decay=1 Sustain=0.8 Release=4" },
    { "Night Choir", "Ambient pads", "four voices sinking down A minor below the melody, slow swells with long tails",
      "Feel=0.5x Root=A Octave=4 Scale=2 Range=-1 Voices=4 Attack=1 Release=5 Volume=-0.1" },
    { "Five Four Walk", "Odd meters", "5/4, a dragadiddle to the bar, the second voice answering half a bar later",
      "TimeSignatureTop=5 Rudiment=15 Chaos=0.4 Offset=5" },
    { "Seven Eight Dance", "Odd meters", "7/8 in sixteenths, two voices in bursts of three",
      "TimeSignatureTop=7 TimeSignatureBottom=8 Rudiment=3 Volume=-0.2" },
    { "Eleven Eight Drive", "Odd meters", "11/8 in sixteenths, three voices an octave down, each a quarter note behind",
      "TimeSignatureTop=11 TimeSignatureBottom=8 Rudiment=2 Octave=4 Voices=3 Offset=4 Volume=-0.15" },
    { "Chromatic Swarm", "Chaos textures", "five voices on random chromatic notes over four octaves, in double time",
      "Feel=2x Rudiment=19 Octave=4 Scale=16 Chaos=1 Range=4 Voices=5 Volume=-0.3" },
    { "Whole-Tone Haze", "Chaos textures", "four voices on random whole-tone notes over three octaves, each its own rudiment",
      "Rudiment=19 Scale=15 Chaos=1 Range=3 Voices=4 Release=2 Volume=-0.3" },
};
// clang-format on
const int factoryPresetCount = (int) (sizeof (factoryPresets) / sizeof (factoryPresets[0]));

// The name is trimmed and compared ignoring case, so " gentle third " finds "Gentle Third". The
// pointer refers into the static table and stays valid for the program's life; no match gives
// nullptr.
const FactoryPreset* findFactoryPreset (const juce::String& name)
{
    for (const auto& preset : factoryPresets)
        if (name.trim().equalsIgnoreCase (preset.name))
            return &preset;
    return nullptr;
}

bool plainValuesOf (const char* settings, float (&plainValues)[parameterCount], juce::String& error)
{
    // Defaults first: "Voices=1" alone leaves every parameter but Voices at its default.
    for (int i = 0; i < parameterCount; ++i)
        plainValues[i] = parameterTable[i].defaultValue;

    // Tokens split at spaces, tabs and newlines with no quoting, so a value cannot contain a
    // space; empty tokens from runs of separators are skipped below.
    for (const auto& token : juce::StringArray::fromTokens (settings, " \t\n", ""))
    {
        if (token.isEmpty())
            continue;
        // For "Feel=0.5x" the id is "Feel"; the text after the first '=' becomes the value below.
        const auto id = token.upToFirstOccurrenceOf ("=", false, false);
        // Rejects "Voices" (no '=') and "=3" (empty id); the first bad token stops the parse, with
        // the values up to it already written.
        if (! token.containsChar ('=') || id.isEmpty())
        {
            error = "a setting takes ID=VALUE, not \"" + token + "\"";
            return false;
        }
        int index = -1;
        // The match is case-sensitive, so "voices=1" is reported as an unknown ID.
        for (int i = 0; i < parameterCount; ++i)
            if (id == parameterTable[i].id)
                index = i;
        if (index < 0)
        {
            error = "unknown parameter ID \"" + id + "\"";
            return false;
        }
        // The trimmed value text is converted for this parameter's table entry; that conversion
        // fills in error when it fails. A repeated ID is converted again into the same slot.
        if (! plainValueOfText (parameterTable[index], token.fromFirstOccurrenceOf ("=", false, false).trim(), plainValues[index],
                                error))
            return false;
    }
    // Reached only when every token named a known parameter and its value converted.
    return true;
}
