/*
 * Turns placed notes and tempo changes into a type 1 MIDI file and writes it to disk. Positions
 * given in quarter notes are rounded to ticks. The first track carries the tempo changes and the
 * time signature. Then comes one track for each row, 1 to 5 in order, and a row with no playable
 * note gets no track. Writing goes to a hidden sibling file that is renamed into place only when
 * complete.
 */
#include "processor/AnswerMidiFile.h"

#include <cmath>

namespace
{
constexpr int ticksPerQuarterNote = 960;
constexpr int rows = 5;

// The time signature's denominator as a MIDI file writes it: a power of two's exponent.
int powerOfTwoExponent (int value)
{
    int exponent = 0;
    // Gives the largest power of two not above the value, capped at 7 (128): 8 gives 3, 6 gives 2
    // (4), and 0 or 1 gives 0.
    while ((1 << (exponent + 1)) <= value && exponent < 7)
        ++exponent;
    return exponent;
}
}

juce::MidiFile makeAnswerMidiFile (const std::vector<PlacedAnswerNote>& notes, const std::vector<TempoChange>& tempi,
                                   int timeSignatureTop, int timeSignatureBottom)
{
    // Rounds to the nearest tick: 0.25 quarter is 240 ticks.
    auto ticksAt = [] (double quarter) { return std::round (quarter * ticksPerQuarterNote); };

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);

    juce::MidiMessageSequence tempoTrack;
    tempoTrack.addEvent (juce::MidiMessage::textMetaEvent (3, "Velisto tempo"), 0.0);
    // Tempi at or below 0 are skipped. The meta event takes microseconds per quarter: 120 bpm
    // gives 500000.
    for (const auto& change : tempi)
        if (change.bpm > 0.0)
            tempoTrack.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::lround (60.0e6 / change.bpm)),
                                 ticksAt (change.quarter));
    // MIDI files know power-of-two note values only; others are written as the nearest below.
    tempoTrack.addEvent (
        juce::MidiMessage::timeSignatureMetaEvent (timeSignatureTop, 1 << powerOfTwoExponent (timeSignatureBottom)), 0.0);
    // The time signature was added after the tempo changes, so sorting puts it back at tick 0 in
    // order.
    tempoTrack.sort();
    tempoTrack.updateMatchedPairs();
    file.addTrack (tempoTrack);

    for (int row = 1; row <= rows; ++row)
    {
        juce::MidiMessageSequence track;
        for (const auto& note : notes)
        {
            // Only this row's notes within MIDI's 0 to 127 are written.
            if (note.voice != row || note.midiNote < 0 || note.midiNote > 127)
                continue;
            const double start = ticksAt (note.startQuarter);
            // A note lasts at least one tick, so its note-off always comes after its note-on: a
            // start at 960 with an end at 950 ends at 961.
            const double end = std::max (start + 1.0, ticksAt (note.endQuarter));
            track.addEvent (juce::MidiMessage::noteOn (row, note.midiNote, (juce::uint8) 127), start);
            track.addEvent (juce::MidiMessage::noteOff (row, note.midiNote, (juce::uint8) 0), end);
        }
        // The track name is added only after this check, so the name alone never makes a track.
        if (track.getNumEvents() == 0)
            continue;
        track.addEvent (juce::MidiMessage::textMetaEvent (3, "Velisto voice " + juce::String (row)), 0.0);
        track.sort();
        track.updateMatchedPairs();
        file.addTrack (track);
    }
    return file;
}

bool writeAnswerMidiFile (const juce::MidiFile& midi, const juce::File& file, juce::String& error)
{
    if (file.isDirectory())
    {
        error = "cannot write \"" + file.getFullPathName() + "\": it is a directory";
        return false;
    }
    const auto temporary = file.getSiblingFile ("." + file.getFileName() + ".partial");
    // Clears a leftover from an earlier failed write before the new one opens.
    temporary.deleteFile();
    {
        juce::FileOutputStream stream (temporary);
        // Flushes before checking the status, so an error that surfaces only on flush also counts
        // as a failure.
        if (! stream.openedOk() || ! midi.writeTo (stream, 1) || (stream.flush(), stream.getStatus().failed()))
        {
            temporary.deleteFile();
            error = "cannot write \"" + file.getFullPathName() + "\"";
            return false;
        }
    }
    // Renaming replaces any existing file at the target only once the data is fully written.
    if (! temporary.moveFileTo (file))
    {
        temporary.deleteFile();
        error = "cannot write \"" + file.getFullPathName() + "\"";
        return false;
    }
    return true;
}
