#pragma once

// The 22 parameters as hosts and saved projects know them, written down once
// for the tests and the host check (not read from the plug-in, so that a
// change to the plug-in's table shows): host order, ID (also the name hosts
// show), kind, range, step, default, the default as a host shows it, and a
// value other than the default for round trips.
struct ExpectedParameter
{
    const char* id;
    enum Kind { Float, Int, Choice } kind;
    float minimum, maximum, interval, defaultValue;
    const char* defaultText;
    float otherValue;
};

inline constexpr ExpectedParameter expectedParameters[] = {
    { "Tempo", ExpectedParameter::Float, 1, 999, 1, 100, "100", 87 },
    { "Feel", ExpectedParameter::Choice, 0, 2, 1, 1, "1x", 2 },
    { "TimeSignatureTop", ExpectedParameter::Int, 1, 32, 1, 4, "4", 7 },
    { "TimeSignatureBottom", ExpectedParameter::Int, 1, 32, 1, 4, "4", 8 },
    { "Rudiment", ExpectedParameter::Int, 1, 19, 1, 1, "1", 19 },
    { "Delay", ExpectedParameter::Int, 1, 32, 1, 2, "2", 5 },
    { "Reps", ExpectedParameter::Int, 1, 32, 1, 1, "1", 3 },
    { "Root", ExpectedParameter::Choice, 0, 11, 1, 0, "C", 3 },
    { "Octave", ExpectedParameter::Int, 2, 8, 1, 5, "5", 2 },
    { "Scale", ExpectedParameter::Int, 1, 16, 1, 1, "1", 16 },
    { "Chaos", ExpectedParameter::Float, 0, 1, 0.01f, 0.75f, "0.75", 0.2f },
    { "Range", ExpectedParameter::Int, -4, 4, 1, 2, "2", -4 },
    { "Voices", ExpectedParameter::Int, 1, 5, 1, 2, "2", 5 },
    { "Offset", ExpectedParameter::Int, 0, 31, 1, 1, "1", 0 },
    { "Attack", ExpectedParameter::Float, 0.01f, 1, 0.01f, 0.01f, "0.01", 0.5f },
    { "Decay", ExpectedParameter::Float, 0.01f, 1, 0.01f, 0.1f, "0.1", 0.33f },
    { "Sustain", ExpectedParameter::Float, 0, 1, 0.01f, 1, "1", 0.0f },
    { "Release", ExpectedParameter::Float, 0.01f, 5, 0.01f, 0.8f, "0.8", 4.2f },
    { "Pregain", ExpectedParameter::Float, -1, 1, 0.01f, 0, "0", -0.7f },
    { "Separation", ExpectedParameter::Float, 0, 1, 0.01f, 0.5f, "0.5", 1.0f },
    { "Mix", ExpectedParameter::Float, 0, 1, 0.01f, 0.5f, "0.5", 0.9f },
    { "Volume", ExpectedParameter::Float, -1, 1, 0.01f, 0, "0", 0.25f },
};
