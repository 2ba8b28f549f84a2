// The record of played notes: each row's note ends where the next starts or
// where it is released, and a record the reader leaves full drops and counts.
#include "processor/PlayedNoteLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<PlayedNoteEvent> readAll (PlayedNoteLog& log)
{
    std::vector<PlayedNoteEvent> events (PlayedNoteLog::capacity);
    events.resize ((size_t) log.read (events.data(), (int) events.size()));
    return events;
}
}

TEST (PlayedNoteLog, ARowsNoteEndsWhereTheNextStartsOrWhereItIsReleasedAndOnlyOnce)
{
    PlayedNoteLog log;
    log.noteStarted (0, 1, 60);
    log.noteStarted (0, 2, 67);
    log.noteStarted (100, 1, 62); // ends row 1's C4
    log.noteEnded (150, 2);
    log.noteEnded (160, 2);       // nothing sounds on row 2 any more
    log.allEnded (200);           // ends row 1's D4 only
    log.noteStarted (300, 6, 70); // no such row
    log.noteStarted (300, 0, 70);

    const auto events = readAll (log);
    const std::vector<PlayedNoteEvent> expected { { 0, 1, 60 },   { 0, 2, 67 },   { 100, 1, PlayedNoteEvent::ended },
                                                  { 100, 1, 62 }, { 150, 2, PlayedNoteEvent::ended },
                                                  { 200, 1, PlayedNoteEvent::ended } };
    ASSERT_EQ (events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (events[i].sample, expected[i].sample) << i;
        EXPECT_EQ (events[i].voice, expected[i].voice) << i;
        EXPECT_EQ (events[i].note, expected[i].note) << i;
    }
    EXPECT_TRUE (readAll (log).empty());
    EXPECT_EQ (log.dropped(), 0);
}

TEST (PlayedNoteLog, AFullRecordDropsTheNewestEventsAndCountsThemThenTakesMoreOnceRead)
{
    PlayedNoteLog log;
    const int written = PlayedNoteLog::capacity + 100;
    for (int i = 0; i < written; ++i)
        log.noteStarted (i, 3, 40 + i % 40); // from the second on, each start also ends the last: two events

    const auto events = readAll (log);
    ASSERT_FALSE (events.empty());
    EXPECT_EQ ((int) events.size() + log.dropped(), 2 * written - 1);
    EXPECT_EQ (events.front().sample, 0);
    EXPECT_EQ (events.front().note, 40);

    log.noteStarted (written, 4, 50);
    const auto after = readAll (log);
    ASSERT_EQ (after.size(), 1u);
    EXPECT_EQ (after[0].voice, 4);
    EXPECT_EQ (after[0].note, 50);
}
