#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "processor/PlayedNoteLog.h"

#include <deque>

// The answer as a musician keeps it: the notes the voices played and where
// each fell in the session, gathered on the message thread from the
// played-notes record (its answer reader). It holds the last ten minutes, and
// at most maxNotes notes: at the busiest settings (999 bpm, double time, five
// voices) that is still several minutes, far more than 64 cycles.
class AnswerHistory
{
public:
    static constexpr int maxNotes = 65536;
    static constexpr double keptSeconds = 600.0;

    // A tool that keeps a whole render passes no limits.
    explicit AnswerHistory (double secondsKept = keptSeconds, int notesKept = maxNotes)
        : secondsLimit (secondsKept), notesLimit (notesKept)
    {
    }

    struct Note
    {
        int voice = 0; // row 1 to 5
        int midiNote = 0;
        int64_t startSample = 0, endSample = -1; // endSample < 0 while it sounds
        double startQuarter = 0.0;               // the session's position, as recorded
        float bpm = 120.0f;                      // the tempo in force at its start
        bool fromHost = false;                   // the position came from the host's play head
    };

    // Takes in what the record holds for its answer reader.
    void collect (PlayedNoteLog& log, double sampleRate);
    // Takes in events read from the record some other way (a tool, across the VST3 boundary).
    void add (const PlayedNoteEvent* events, int count, double sampleRate);
    void forget();

    bool isEmpty() const noexcept { return history.empty(); }
    const std::deque<Note>& notes() const noexcept { return history; }

    // The answer as a MIDI file (see AnswerMidiFile.h). Each note sits where the
    // session had it, counted back from the last note: as long as the host's
    // positions run on with the audio, a note keeps its own; across a stop or
    // a jump of the transport, the notes before it keep their order and spacing
    // in time. Without a host position, the first note falls in bar 1 where it
    // fell in its bar. Notes still sounding end at nowSample. The tempo track
    // changes where the tempo changed (to the block), and a note's length
    // follows the tempo while it sounds.
    juce::MidiFile toMidiFile (int64_t nowSample, double sampleRate, int timeSignatureTop, int timeSignatureBottom) const;

private:
    // A change of tempo, and how many notes had come before it.
    struct TempoMark
    {
        int64_t sample = 0;
        double quarter = 0.0;
        float bpm = 120.0f;
        bool fromHost = false;
        uint64_t notesBefore = 0;
    };

    std::deque<Note> history;
    std::deque<TempoMark> tempoMarks; // those after the oldest note kept, at most as many as notes
    uint64_t notesAdded = 0;          // ever, so that a mark knows its place among the notes
    double secondsLimit;
    int notesLimit;
};
