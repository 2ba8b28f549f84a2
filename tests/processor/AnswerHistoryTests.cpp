// The answer kept as MIDI: where each note falls in the file (the session's
// position while the host's transport runs on, the spacing in time across a
// jump, bar 1 without a host), the tempo as it changed, what is kept, and the
// processor placing the notes it played by its host's play head.
#include "processor/AnswerHistory.h"
#include "processor/ParameterIds.h"
#include "tests/support/DirectProcessor.h"
#include "tools/host/Signals.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr double rate = 48000.0;

struct HeardNote
{
    int64_t start, end;
    int row, note;
    double quarter; // the session's position at the start
    float bpm;
    bool fromHost;
};

// The notes as the audio thread records them, then collected.
AnswerHistory historyOf (const std::vector<HeardNote>& heard)
{
    PlayedNoteLog log;
    for (const auto& n : heard)
    {
        log.noteStarted (n.start, n.row, n.note, { n.quarter, n.bpm, n.fromHost });
        if (n.end >= 0)
            log.noteEnded (n.end, n.row, { n.quarter, n.bpm, n.fromHost });
    }
    AnswerHistory history;
    history.collect (log, rate);
    return history;
}

struct FileNote
{
    int channel, note;
    double startTick, endTick;
    bool operator== (const FileNote& o) const
    {
        return channel == o.channel && note == o.note && startTick == o.startTick && endTick == o.endTick;
    }
};

std::ostream& operator<< (std::ostream& out, const FileNote& n)
{
    return out << "{ch " << n.channel << ", " << n.note << ", " << n.startTick << "-" << n.endTick << "}";
}

// The notes of every track, in order of their starts, as a reader of the written file sees them.
std::vector<FileNote> notesOf (const juce::MidiFile& written)
{
    juce::MemoryOutputStream bytes;
    written.writeTo (bytes, 1);
    juce::MidiFile file;
    juce::MemoryInputStream in (bytes.getData(), bytes.getDataSize(), false);
    EXPECT_TRUE (file.readFrom (in));
    std::vector<FileNote> notes;
    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        auto track = *file.getTrack (t);
        track.updateMatchedPairs();
        for (auto* event : track)
            if (event->message.isNoteOn() && event->noteOffObject != nullptr)
                notes.push_back ({ event->message.getChannel(), event->message.getNoteNumber(), event->message.getTimeStamp(),
                                   event->noteOffObject->message.getTimeStamp() });
    }
    std::stable_sort (notes.begin(), notes.end(), [] (const FileNote& a, const FileNote& b) { return a.startTick < b.startTick; });
    return notes;
}

std::vector<std::pair<double, double>> temposOf (const juce::MidiFile& file)
{
    std::vector<std::pair<double, double>> tempi;
    for (auto* event : *file.getTrack (0))
        if (event->message.isTempoMetaEvent())
            tempi.push_back ({ event->message.getTimeStamp(), 60.0 / event->message.getTempoSecondsPerQuarterNote() });
    return tempi;
}
} // namespace

TEST (AnswerHistory, NotesSitWhereTheSessionHadThemAcrossJumpsAndWithoutAHost)
{
    // At 120 bpm and 48 kHz a quarter note is 24000 samples, 960 ticks.
    const struct
    {
        const char* situation;
        std::vector<HeardNote> heard;
        std::vector<FileNote> expected;
    } cases[] = {
        { "the host's transport running: bar 9 beat 2 stays bar 9 beat 2",
          { { 0, 12000, 1, 60, 33.0, 120, true }, { 24000, 48000, 2, 64, 34.0, 120, true } },
          { { 1, 60, 33 * 960.0, 33 * 960.0 + 480 }, { 2, 64, 34 * 960.0, 35 * 960.0 } } },
        { "the transport jumped back: the notes before keep their order and spacing",
          { { 0, 12000, 1, 60, 100.0, 120, true },
            { 24000, 36000, 1, 62, 101.0, 120, true },
            { 48000, 60000, 1, 64, 8.0, 120, true },
            { 72000, 84000, 1, 65, 9.0, 120, true } },
          { { 1, 60, 6 * 960.0, 6 * 960.0 + 480 },
            { 1, 62, 7 * 960.0, 7 * 960.0 + 480 },
            { 1, 64, 8 * 960.0, 8 * 960.0 + 480 },
            { 1, 65, 9 * 960.0, 9 * 960.0 + 480 } } },
        { "no host: the first note falls in bar 1 where it fell in its bar",
          { { 0, 6000, 3, 67, 13.5, 120, false }, { 12000, 18000, 3, 69, 14.0, 120, false } },
          { { 3, 67, 1.5 * 960, 1.75 * 960 }, { 3, 69, 2.0 * 960, 2.25 * 960 } } },
        { "a note still sounding ends now",
          { { 0, -1, 5, 72, 4.0, 120, true } },
          { { 5, 72, 4 * 960.0, 6 * 960.0 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.situation);
        const auto history = historyOf (c.heard);
        EXPECT_EQ (notesOf (history.toMidiFile (48000, rate, 4, 4)), c.expected);
    }
}

TEST (AnswerHistory, TheTempoTrackFollowsTheTempoAsItChanged)
{
    // 100 bpm: a quarter note is 28800 samples; then 150 bpm: 19200.
    const auto history = historyOf ({ { 0, 28800, 1, 60, 0.0, 100, true },
                                      { 28800, 48000, 1, 62, 1.0, 150, true },
                                      { 48000, 67200, 1, 64, 2.0, 150, true } });
    const auto file = history.toMidiFile (67200, rate, 3, 4);
    const std::vector<std::pair<double, double>> expected { { 0.0, 100.0 }, { 960.0, 150.0 } };
    const auto tempi = temposOf (file);
    ASSERT_EQ (tempi.size(), expected.size());
    for (size_t i = 0; i < tempi.size(); ++i)
    {
        EXPECT_EQ (tempi[i].first, expected[i].first);
        EXPECT_NEAR (tempi[i].second, expected[i].second, 0.01);
    }
    EXPECT_EQ (notesOf (file), (std::vector<FileNote> { { 1, 60, 0, 960 }, { 1, 62, 960, 1920 }, { 1, 64, 1920, 2880 } }));
}

// The tempo changing between two notes, and while a note sounds: the change
// sits where it happened (not at the next note), and each length follows the
// tempo of its own stretch. 100 bpm from 0, 150 bpm from sample 28800 (one
// quarter in); at 48 kHz a quarter is 28800 samples, then 19200.
TEST (AnswerHistory, ATempoChangeSitsWhereItHappenedNotAtTheNextNote)
{
    for (const bool fromHost : { true, false })
    {
        SCOPED_TRACE (fromHost ? "the host's play head" : "the plug-in's own clock");
        PlayedNoteLog log;
        log.tempoChanged (0, { 0.0, 100, fromHost });
        log.noteStarted (0, 1, 60, { 0.0, 100, fromHost });  // a quarter and a half: across the change
        log.noteStarted (0, 2, 64, { 0.0, 100, fromHost });  // half a quarter, before it
        log.noteEnded (14400, 2, { 0.5, 100, fromHost });
        log.tempoChanged (28800, { 1.0, 150, fromHost });
        log.noteEnded (38400, 1, { 1.5, 150, fromHost });
        log.noteStarted (38400, 2, 67, { 1.5, 150, fromHost }); // half a quarter, after it
        log.noteEnded (48000, 2, { 2.0, 150, fromHost });
        AnswerHistory history;
        history.collect (log, rate);
        const auto file = history.toMidiFile (48000, rate, 4, 4);

        EXPECT_EQ (notesOf (file), (std::vector<FileNote> { { 1, 60, 0, 1440 }, { 2, 64, 0, 480 }, { 2, 67, 1440, 1920 } }));
        const auto tempi = temposOf (file);
        ASSERT_EQ (tempi.size(), 2u);
        EXPECT_EQ (tempi[0].first, 0.0);
        EXPECT_NEAR (tempi[0].second, 100.0, 0.01);
        EXPECT_EQ (tempi[1].first, 960.0);
        EXPECT_NEAR (tempi[1].second, 150.0, 0.01);
    }
}

TEST (AnswerHistory, KeepsTenMinutesAndAtMostItsCapAndForgetsOnRequest)
{
    AnswerHistory history;
    PlayedNoteLog log;
    // One note a second for 11 minutes, collected as the timer does.
    const int64_t second = (int64_t) rate;
    for (int64_t s = 0; s < 660; ++s)
    {
        log.noteStarted (s * second, 1, 60, { (double) s * 2.0, 120, true });
        log.noteEnded (s * second + second / 2, 1, { (double) s * 2.0, 120, true });
        if (s % 10 == 9)
            history.collect (log, rate);
    }
    history.collect (log, rate);
    ASSERT_FALSE (history.isEmpty());
    EXPECT_EQ (history.notes().back().startSample, 659 * second);
    EXPECT_GE (history.notes().front().startSample, 59 * second - second);
    EXPECT_LE (history.notes().front().startSample, 60 * second);
    EXPECT_EQ (log.dropped (PlayedNoteLog::answer), 0);

    // Far more notes than the cap, inside ten minutes: the newest maxNotes stay.
    AnswerHistory busy;
    for (int i = 0; i < AnswerHistory::maxNotes + 500; ++i)
    {
        log.noteStarted (i * 100, 2, 40 + i % 40, { i * 0.01, 120, true });
        if (i % 1000 == 999)
            busy.collect (log, rate);
    }
    busy.collect (log, rate);
    EXPECT_EQ ((int) busy.notes().size(), AnswerHistory::maxNotes);
    EXPECT_EQ (busy.notes().back().startSample, (int64_t) (AnswerHistory::maxNotes + 499) * 100);

    busy.forget();
    EXPECT_TRUE (busy.isEmpty());
    EXPECT_TRUE (notesOf (busy.toMidiFile (0, rate, 4, 4)).empty());
}

// Through the processor: a sung phrase with the host's transport playing from
// bar 9; every note of the answer's file sits at the position the play head
// reported for the block it started in.
TEST (AnswerHistory, TheProcessorPlacesItsNotesByTheHostsPlayHead)
{
    DirectProcessor direct (rate, 480);
    direct.set (ParameterIds::voices, 3);
    direct.playHead.bpm = 100.0;
    const double startQuarter = 32.0; // bar 9 in 4/4
    const double quartersPerBlock = 480 * 100.0 / 60.0 / rate;
    direct.playHead.quarterNote = startQuarter;
    direct.run (Signals::demoPhrase (rate, 1), [&] (int start) {
        direct.playHead.quarterNote = startQuarter + (start + 480) / 480 * quartersPerBlock;
    });

    const auto& history = direct.processor.collectAnswer();
    ASSERT_GE (history.notes().size(), 4u) << "the answer played";
    const auto file = direct.processor.answerAsMidiFile();
    const auto notes = notesOf (file);
    ASSERT_EQ (notes.size(), history.notes().size());
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& heard = history.notes()[i];
        SCOPED_TRACE (i);
        // The block the note started in, and that block's position.
        const double expectedQuarter = startQuarter + (double) (heard.startSample / 480) * quartersPerBlock;
        EXPECT_NEAR (notes[i].startTick, std::round (expectedQuarter * 960.0), 1.0);
        EXPECT_EQ (notes[i].channel, heard.voice);
        EXPECT_EQ (notes[i].note, heard.midiNote);
    }
    ASSERT_EQ (temposOf (file).size(), 1u);
    EXPECT_NEAR (temposOf (file)[0].second, 100.0, 0.01);

    direct.processor.forgetAnswer();
    EXPECT_TRUE (direct.processor.collectAnswer().isEmpty());
}
