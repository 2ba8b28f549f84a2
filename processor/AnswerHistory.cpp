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
}

void AnswerHistory::forget()
{
    history.clear();
}

juce::MidiFile AnswerHistory::toMidiFile (int64_t nowSample, double sampleRate, int timeSignatureTop,
                                          int timeSignatureBottom) const
{
    std::vector<PlacedAnswerNote> placed (history.size());
    std::vector<TempoChange> tempi;
    if (history.empty())
        return makeAnswerMidiFile (placed, tempi, timeSignatureTop, timeSignatureBottom);

    auto quartersBetween
        = [sampleRate] (int64_t from, int64_t to, float bpm) { return (double) (to - from) * (double) bpm / 60.0 / sampleRate; };

    // Counted back from the last note: the recorded positions while they run
    // on with the audio, the time between the notes across a stop or a jump.
    const size_t last = history.size() - 1;
    double start = history[last].startQuarter;
    for (size_t i = last + 1; i-- > 0;)
    {
        const auto& note = history[i];
        if (i < last)
        {
            const auto& next = history[i + 1];
            // (A host that prepares the plug-in again starts its sample count anew.)
            const double byTime = std::max (0.0, quartersBetween (note.startSample, next.startSample, note.bpm));
            const double recorded = next.startQuarter - note.startQuarter;
            const bool runsOn = note.fromHost == next.fromHost && std::abs (recorded - byTime) < 1.0 / 64.0;
            start -= runsOn ? recorded : byTime;
        }
        const int64_t end = note.endSample >= 0 ? note.endSample : std::max (nowSample, note.startSample);
        placed[i] = { note.voice, note.midiNote, start, start + quartersBetween (note.startSample, end, note.bpm) };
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

    // The tempo as it was when each note started.
    for (size_t i = 0; i < history.size(); ++i)
        if (tempi.empty() || tempi.back().bpm != (double) history[i].bpm)
            tempi.push_back ({ tempi.empty() ? 0.0 : placed[i].startQuarter, (double) history[i].bpm });
    return makeAnswerMidiFile (placed, tempi, timeSignatureTop, timeSignatureBottom);
}
