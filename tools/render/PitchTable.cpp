/*
 * Formats render analysis as tab-separated text with a header row: one row per pitch window with
 * its start time, frequency and note name, and one row per played note with its times, voice and
 * MIDI note.
 */
#include "tools/render/PitchTable.h"

#include <cmath>

namespace
{
juce::String noteName (float midiNote)
{
    static const char* const names[] = { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B" };
    // Rounded to the nearest note; the double modulo keeps the name index in 0..11 for negative
    // notes. E.g. 60 gives C4 and 69 gives A4.
    const int note = (int) std::lround (midiNote);
    return juce::String (names[((note % 12) + 12) % 12]) + juce::String (note / 12 - 1);
}
}

juce::String pitchTable (const RenderAnalysis& analysis)
{
    juce::String text ("seconds\thz\tnote\n");
    const double windowSeconds = RenderAnalysis::windowSamples / analysis.sampleRate;
    for (size_t w = 0; w < analysis.inputPitchNote.size(); ++w)
    {
        const float note = analysis.inputPitchNote[w];
        // A negative note marks an unpitched window, written as 0 Hz and a dash.
        const bool pitched = note >= 0.0f;
        // Equal temperament from note 69 at 440 Hz; e.g. note 57 gives 220 Hz.
        const double hz = pitched ? 440.0 * std::pow (2.0, (note - 69.0) / 12.0) : 0.0;
        text << juce::String ((double) w * windowSeconds, 4) << "\t" << juce::String (hz, 2) << "\t"
             << (pitched ? noteName (note) : juce::String ("-")) << "\n";
    }
    return text;
}

juce::String playedNotesTable (const RenderAnalysis& analysis)
{
    juce::String text ("start\tend\tvoice\tmidi\tnote\n");
    for (const auto& note : analysis.playedNotes)
        text << juce::String (note.start, 4) << "\t" << juce::String (note.end, 4) << "\t" << note.voice << "\t"
             << note.midiNote << "\t" << noteName ((float) note.midiNote) << "\n";
    return text;
}
