#pragma once

#include <cstdint>

// A voice row's note starting or being released, as the played-notes record
// holds it and hands it across the VST3 boundary (plain data, fixed layout).
struct PlayedNoteEvent
{
    static constexpr int32_t ended = -1;

    int64_t sample = 0; // samples processed since the plug-in was last prepared
    int32_t voice = 0;  // the voice's row, 1 to 5
    int32_t note = 0;   // MIDI note started, or `ended` when the row's note was released
    // Where it fell in the session: the position in quarter notes and the tempo
    // in force, from the host's play head while its transport plays
    // (fromHost), else from the plug-in's own clock at its Tempo.
    double quarterNote = 0.0;
    float bpm = 0.0f;
    int32_t fromHost = 0;
};

// The session's position at a block's start, as the engine passes it on.
struct SessionPoint
{
    double quarterNote = 0.0;
    float bpm = 0.0f;
    bool fromHost = false;
};
