#pragma once

#include <cstddef>

// Every parameter, declared once, in the order hosts list them: the parameter
// layout, the IDs the code reads them by, and velisto-render's help derive
// from this table. The IDs, ranges, defaults and order are what hosts and
// saved projects know the plug-in by: they never change.
struct ParameterEntry
{
    enum class Kind
    {
        Float,
        Int,
        Choice
    };

    const char* id; // also the name hosts show
    Kind kind;
    float minimum, maximum, step, defaultValue; // plain values; a choice's are indices
    const char* label;                          // the editor's caption, as a musician names the control
    const char* name;                           // the control's full name, as screen readers speak it
    const char* unit;                           // of the plain value; empty when it has none
    const char* description;                    // one line for musicians
    const char* const* choices = nullptr;       // a choice's texts
    int choiceCount = 0;
};

// The parameters' IDs, as hosts and saved projects know them and as the code
// reads them. Arrays of their own, so that each has one address in the
// whole program (string literals may have one per file).
namespace ParameterIds
{
// clang-format off
inline constexpr char tempo[] = "Tempo";
inline constexpr char feel[] = "Feel";
inline constexpr char timeSignatureTop[] = "TimeSignatureTop";
inline constexpr char timeSignatureBottom[] = "TimeSignatureBottom";
inline constexpr char rudiment[] = "Rudiment";
inline constexpr char delay[] = "Delay";
inline constexpr char reps[] = "Reps";
inline constexpr char root[] = "Root";
inline constexpr char octave[] = "Octave";
inline constexpr char scale[] = "Scale";
inline constexpr char chaos[] = "Chaos";
inline constexpr char range[] = "Range";
inline constexpr char voices[] = "Voices";
inline constexpr char offset[] = "Offset";
inline constexpr char attack[] = "Attack";
inline constexpr char decay[] = "Decay";
inline constexpr char sustain[] = "Sustain";
inline constexpr char release[] = "Release";
inline constexpr char pregain[] = "Pregain";
inline constexpr char separation[] = "Separation";
inline constexpr char mix[] = "Mix";
inline constexpr char volume[] = "Volume";
// clang-format on
}

inline constexpr const char* feelChoiceTexts[] = { "0.5x", "1x", "2x" };
inline constexpr const char* rootChoiceTexts[] = { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B" };

// clang-format off
inline constexpr ParameterEntry parameterTable[] = {
    { ParameterIds::tempo, ParameterEntry::Kind::Float, 1, 999, 1, 100, "Tempo", "Tempo", "bpm",
      "the answer's tempo; follows the session's tempo whenever that changes" },
    { ParameterIds::feel, ParameterEntry::Kind::Choice, 0, 2, 1, 1, "Feel", "Feel", "",
      "half time, normal or double time: at 1x a step is an eighth note in 4/4", feelChoiceTexts, 3 },
    { ParameterIds::timeSignatureTop, ParameterEntry::Kind::Int, 1, 32, 1, 4, "Time signature", "Time signature, beats per bar", "beats",
      "beats per bar: a cycle of the answer has twice as many steps" },
    { ParameterIds::timeSignatureBottom, ParameterEntry::Kind::Int, 1, 32, 1, 4, "/", "Time signature, beat note value", "",
      "the beat's note value: a step is half of it" },
    { ParameterIds::rudiment, ParameterEntry::Kind::Int, 1, 19, 1, 1, "Rudiment", "Rudiment", "",
      "the drum rudiment whose strokes place the notes; 19 gives every voice its own" },
    { ParameterIds::delay, ParameterEntry::Kind::Int, 1, 32, 1, 2, "Delay", "Delay", "beats",
      "how long Velisto listens before the answer starts" },
    { ParameterIds::reps, ParameterEntry::Kind::Int, 1, 32, 1, 1, "Reps", "Reps", "cycles",
      "how many silent cycles the answer plays through before it stops" },
    { ParameterIds::root, ParameterEntry::Kind::Choice, 0, 11, 1, 0, "Root", "Root", "",
      "the key the answer's notes come from", rootChoiceTexts, 12 },
    { ParameterIds::octave, ParameterEntry::Kind::Int, 2, 8, 1, 5, "Octave", "Octave", "",
      "where the answer starts: the root in this octave (5 with C: middle C, MIDI 60)" },
    { ParameterIds::scale, ParameterEntry::Kind::Int, 1, 16, 1, 1, "Scale", "Scale", "",
      "the scale the answer's notes come from" },
    { ParameterIds::chaos, ParameterEntry::Kind::Float, 0, 1, 0.01f, 0.75f, "Chaos", "Chaos", "%",
      "how often a note is picked at random instead of in scale order" },
    { ParameterIds::range, ParameterEntry::Kind::Int, -4, 4, 1, 2, "Range", "Range", "octaves",
      "how many octaves of the scale the answer uses, up from the start (down below 0)" },
    { ParameterIds::voices, ParameterEntry::Kind::Int, 1, 5, 1, 2, "Voices", "Voices", "",
      "how many answering voices" },
    { ParameterIds::offset, ParameterEntry::Kind::Int, 0, 31, 1, 1, "Offset", "Offset", "steps",
      "how many steps each voice enters after the one before, as in a round" },
    { ParameterIds::attack, ParameterEntry::Kind::Float, 0.01f, 1, 0.01f, 0.01f, "A", "Attack", "s",
      "each note's attack" },
    { ParameterIds::decay, ParameterEntry::Kind::Float, 0.01f, 1, 0.01f, 0.1f, "D", "Decay", "s",
      "each note's decay to the sustain level" },
    { ParameterIds::sustain, ParameterEntry::Kind::Float, 0, 1, 0.01f, 1, "S", "Sustain", "",
      "the level each note holds (1 is full)" },
    { ParameterIds::release, ParameterEntry::Kind::Float, 0.01f, 5, 0.01f, 0.8f, "R", "Release", "s",
      "each note's release" },
    { ParameterIds::pregain, ParameterEntry::Kind::Float, -1, 1, 0.01f, 0, "Pre", "Pregain", "",
      "the track's level going in: 0 leaves it, -1 is silence, 0.5 +9 dB, 1 +18 dB" },
    { ParameterIds::separation, ParameterEntry::Kind::Float, 0, 1, 0.01f, 0.5f, "Sep", "Separation", "%",
      "how widely the voices are spread across the stereo field" },
    { ParameterIds::mix, ParameterEntry::Kind::Float, 0, 1, 0.01f, 0.5f, "Mix", "Mix", "%",
      "at 50 % the track and the answer both at full level; towards 0 the answer fades" },
    { ParameterIds::volume, ParameterEntry::Kind::Float, -1, 1, 0.01f, 0, "Vol", "Volume", "",
      "the output level by the same law as Pre (shown as 0 to 100 %, 50 % leaves it)" },
};
// clang-format on

inline constexpr int parameterCount = (int) (sizeof (parameterTable) / sizeof (parameterTable[0]));
