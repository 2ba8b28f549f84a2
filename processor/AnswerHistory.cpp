#include "processor/AnswerHistory.h"

#include "processor/AnswerMidiFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

void AnswerHistory::collect (PlayedNoteLog& log, double sampleRate)
{
    std::array<PlayedNoteEvent, 256> events;
    for (int count; (count = log.read (PlayedNoteLog::answer, events.data(), (int) events.size())) > 0;)
        add (events.data(), count, sampleRate);
}

void AnswerHistory::add (const PlayedNoteEvent* events, int count, double sampleRate)
{
    for (int i = 0; i < count; ++i)
    {
        const auto& event = events[i];
        if (event.note == PlayedNoteEvent::tempoChange)
        {
            if (event.bpm > 0.0f)
                tempoMarks.push_back ({ event.sample, event.quarterNote, event.bpm, event.fromHost != 0, notesAdded });
            continue;
        }
        if (event.note == PlayedNoteEvent::ended)
        {
            // The row's note that sounds is among the last few.
            for (auto it = history.rbegin(); it != history.rend(); ++it)
                if (it->voice == event.voice && it->endSample < 0)
                {
                    it->endSample = event.sample;
                    break;
                }
            continue;
        }
        history.push_back ({ event.voice, event.note, event.sample, -1, event.quarterNote, event.bpm > 0.0f ? event.bpm : 120.0f,
                             event.fromHost != 0 });
        ++notesAdded;
    }

    // The time kept, and never more than the notes kept.
    if (! history.empty() && secondsLimit * sampleRate < (double) std::numeric_limits<int64_t>::max())
    {
        const auto oldest = history.back().startSample - (int64_t) (secondsLimit * sampleRate);
        while (! history.empty() && history.front().endSample >= 0 && history.front().endSample < oldest)
            history.pop_front();
    }
    while ((int) history.size() > notesLimit)
        history.pop_front();
    // A change before the oldest note kept no longer places anything (that
    // note carries the tempo it started in).
    const uint64_t firstKept = notesAdded - (uint64_t) history.size();
    while (! tempoMarks.empty() && (tempoMarks.front().notesBefore <= firstKept || (int) tempoMarks.size() > notesLimit))
        tempoMarks.pop_front();
}

void AnswerHistory::forget()
{
    history.clear();
    tempoMarks.clear();
}

juce::MidiFile AnswerHistory::toMidiFile (int64_t nowSample, double sampleRate, int timeSignatureTop,
                                          int timeSignatureBottom) const
{
    std::vector<PlacedAnswerNote> placed (history.size());
    std::vector<TempoChange> tempi;
    if (history.empty())
        return makeAnswerMidiFile (placed, tempi, timeSignatureTop, timeSignatureBottom);

    // The notes' starts and the tempo changes, in the order they came: the
    // tempo between two of them is the earlier one's.
    struct Mark
    {
        int64_t sample;
        double quarter;
        float bpm;
        bool fromHost;
        int note; // its index in history, or -1 for a tempo change
    };
    std::vector<Mark> marks;
    marks.reserve (history.size() + tempoMarks.size());
    const uint64_t firstKept = notesAdded - (uint64_t) history.size();
    size_t t = 0;
    for (size_t i = 0; i < history.size(); ++i)
    {
        const auto& note = history[i];
        marks.push_back ({ note.startSample, note.startQuarter, note.bpm, note.fromHost, (int) i });
        for (; t < tempoMarks.size() && tempoMarks[t].notesBefore <= firstKept + i + 1; ++t)
            marks.push_back ({ tempoMarks[t].sample, tempoMarks[t].quarter, tempoMarks[t].bpm, tempoMarks[t].fromHost, -1 });
    }

    auto quartersBetween = [sampleRate] (int64_t from, int64_t to, float bpm)
    { return std::max (0.0, (double) (to - from) * (double) bpm / 60.0 / sampleRate); };

    // Counted back from the last mark: the recorded positions while they run
    // on with the audio, the time between the marks across a stop or a jump.
    // (A host that prepares the plug-in again starts its sample count anew.)
    std::vector<double> at (marks.size());
    at.back() = marks.back().quarter;
    for (size_t m = marks.size() - 1; m-- > 0;)
    {
        const auto& mark = marks[m];
        const auto& next = marks[m + 1];
        const double byTime = quartersBetween (mark.sample, next.sample, mark.bpm);
        const double recorded = next.quarter - mark.quarter;
        const bool runsOn = mark.fromHost == next.fromHost && std::abs (recorded - byTime) < 1.0 / 64.0;
        at[m] = at[m + 1] - (runsOn ? recorded : byTime);
    }

    for (size_t m = 0; m < marks.size(); ++m)
    {
        if (marks[m].note < 0)
            continue;
        const auto& note = history[(size_t) marks[m].note];
        const int64_t end = note.endSample >= 0 ? note.endSample : std::max (nowSample, note.startSample);
        // The end counted from the last mark before it.
        size_t k = m;
        while (k + 1 < marks.size() && marks[k + 1].sample <= end && marks[k + 1].sample >= marks[k].sample)
            ++k;
        placed[(size_t) marks[m].note]
            = { note.voice, note.midiNote, at[m], at[k] + quartersBetween (marks[k].sample, end, marks[k].bpm) };
    }

    // Whole bars earlier or later: without the host's positions the first note
    // falls in bar 1; with them nothing may fall before the session's start.
    const double bar = timeSignatureTop * 4.0 / std::max (1, timeSignatureBottom);
    const bool anyFromHost = std::any_of (history.begin(), history.end(), [] (const Note& n) { return n.fromHost; });
    double shift = 0.0;
    if (! anyFromHost || placed.front().startQuarter < 0.0)
        shift = -std::floor (placed.front().startQuarter / bar) * bar;
    for (auto& note : placed)
    {
        note.startQuarter += shift;
        note.endQuarter += shift;
    }

    // The tempo of the first note, then every change after it where it happened.
    for (size_t m = 0; m < marks.size(); ++m)
        if (tempi.empty() || tempi.back().bpm != (double) marks[m].bpm)
            tempi.push_back ({ tempi.empty() ? 0.0 : at[m] + shift, (double) marks[m].bpm });
    return makeAnswerMidiFile (placed, tempi, timeSignatureTop, timeSignatureBottom);
}
