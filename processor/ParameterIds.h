#pragma once

// String IDs of the plug-in's parameters, in the order hosts list them.
namespace ParameterIds
{
// A table, aligned by hand.
// clang-format off
    inline constexpr const char* tempo               = "Tempo";
    inline constexpr const char* feel                = "Feel";
    inline constexpr const char* timeSignatureTop    = "TimeSignatureTop";
    inline constexpr const char* timeSignatureBottom = "TimeSignatureBottom";
    inline constexpr const char* rudiment            = "Rudiment";
    inline constexpr const char* delay               = "Delay";
    inline constexpr const char* reps                = "Reps";
    inline constexpr const char* root                = "Root";
    inline constexpr const char* octave              = "Octave";
    inline constexpr const char* scale               = "Scale";
    inline constexpr const char* chaos               = "Chaos";
    inline constexpr const char* range               = "Range";
    inline constexpr const char* voices              = "Voices";
    inline constexpr const char* offset              = "Offset";
    inline constexpr const char* attack              = "Attack";
    inline constexpr const char* decay               = "Decay";
    inline constexpr const char* sustain             = "Sustain";
    inline constexpr const char* release             = "Release";
    inline constexpr const char* pregain             = "Pregain";
    inline constexpr const char* separation          = "Separation";
    inline constexpr const char* mix                 = "Mix";
    inline constexpr const char* volume              = "Volume";

    inline constexpr int count = 22;

    // Every ID above, in the same order.
    inline constexpr const char* all[count] = {
        tempo, feel, timeSignatureTop, timeSignatureBottom, rudiment, delay, reps,
        root, octave, scale, chaos, range, voices, offset,
        attack, decay, sustain, release, pregain, separation, mix, volume
    };
// clang-format on
}
