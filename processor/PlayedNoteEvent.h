#pragma once

#include <cstdint>

// A voice row's note starting or being released, as the played-notes record
// holds it and hands it across the VST3 boundary (plain data, fixed layout).
struct PlayedNoteEvent
{
    static constexpr int32_t ended = -1;
    // The tempo changed at this block's start (voice 0): quarterNote and bpm
    // say where and to what.
    static constexpr int32_t tempoChange = -2;

    int64_t sample = 0; // samples processed since the plug-in was last prepared
    int32_t voice = 0;  // the voice's row, 1 to 5 (0 for a tempo change)
    int32_t note = 0;   // MIDI note started, `ended` when the row's note was released, or `tempoChange`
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
