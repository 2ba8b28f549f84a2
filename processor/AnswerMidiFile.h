#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The notes the voices played as a Standard MIDI File, type 1, 960 ticks per
// quarter note: a tempo track (the tempo changes as they happened, the first
// at 0, and the time signature), then one track per voice row that played
// ("Velisto voice k", MIDI channel k), each note from its start to its
// release, velocity 127 (every voice plays at full level). The notes come
// placed in quarter notes from the file's start (AnswerHistory places them).
struct PlacedAnswerNote
{
    int voice = 0;
    int midiNote = 0;
    double startQuarter = 0.0, endQuarter = 0.0;
};
struct TempoChange
{
    double quarter = 0.0;
    double bpm = 120.0;
};
juce::MidiFile makeAnswerMidiFile (const std::vector<PlacedAnswerNote>& notes, const std::vector<TempoChange>& tempi,
                                   int timeSignatureTop, int timeSignatureBottom);

// Writes the file under a temporary name beside `file`, then renames it, so
// that a failure never leaves a half-written file. False with a message on failure.
bool writeAnswerMidiFile (const juce::MidiFile& midi, const juce::File& file, juce::String& error);
