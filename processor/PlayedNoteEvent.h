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
};
