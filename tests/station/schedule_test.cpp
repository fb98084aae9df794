/*
 * Tests the schedule's timing rules, its file and its sources. ScheduleClock is driven by Air, a
 * simulated air that moves a wall clock and a steady counter together in steps of at most a
 * second. Air ends items on time. On each change, or when a hard start is due, it asks the clock
 * which entries fire and queues their items ahead of the next track. Timed tests compare those
 * firings with occurrences, a minute-by-minute scan of Berlin local time. The file tests load,
 * save and edit Schedule.ini through loadScheduleFile, saveScheduleFile and the Schedule model.
 * ScheduleSources turns an entry's source into playlist entries.
 */
#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "station/schedule.h"
#include "station/schedule_clock.h"
#include "station/schedule_file.h"
#include "station/schedule_sources.h"
#include "tests/support/files.h"
#include "tests/support/library_fixture.h"

using namespace Qt::StringLiterals;

namespace {

// All local rules are judged in this zone, which has summer time, so tests can cross its changes.
const QTimeZone kBerlin("Europe/Berlin");

// Takes a Berlin wall time and returns it in UTC, so expected instants compare directly with Air's
// times. For example, 10:00 in winter is 09:00 UTC.
QDateTime berlin(int y, int m, int d, int h, int min, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s), kBerlin).toUTC();
}

// Builds an entry pointing at /jingles. days is a mask with Monday as bit 0, as the cases use it:
// 1 << 2 is Wednesday and 0x1f is Monday to Friday.
ScheduleEntry entry(ScheduleKind kind, int value, bool hard = false, int days = ScheduleEntry::kAllDays) {
    ScheduleEntry e;
    e.kind = kind;
    e.value = value;
    e.hardStart = hard;
    e.days = days;
    e.source = u"/jingles"_s;
    return e;
}

// The air on a fast clock: tracks of `trackSeconds` back to back, the schedule's items (`itemSeconds`) going in
// after the item on air whenever it ends or a hard start cuts it. Time moves a second at most per step, as the
// air sequence's timer does.
struct Air {
    struct Firing {
        size_t entry;
        QDateTime at;
        int tracksBefore;  // tracks aired since the start
    };

    // Loads the entries into the clock at the start time; nothing is on air until goOnAir.
    explicit Air(std::vector<ScheduleEntry> entries, QDateTime start) : now(start) { clock.setEntries(entries, now); }

    // The clock is told the air started and is ticked once before the first item. The queue is
    // empty at that point, so the first item is always a counted track.
    void goOnAir() {
        clock.airStarted(now);
        clock.tick(now, steady);
        startNext();
    }

    // Each step stops at the end of the item on air or after one second, whichever comes first,
    // and moves at least 1 ms. steady grows by the same step. A test that assigns now directly
    // moves only the wall clock, which is how sleep is modelled.
    void run(const QDateTime& end) {
        while (now < end) {
            const qint64 step = std::min<qint64>(1000, std::max<qint64>(1, now.msecsTo(ends)));
            now = now.addMSecs(step);
            steady += step;
            clock.tick(now, steady);
            // A change happens when the item ends or when a due hard start cuts it short. Every
            // entry due at that change is recorded with the track count so far.
            if (now >= ends || clock.hardStartDue(now)) {
                std::vector<bool> scheduled;
                for (const size_t index : clock.dueAtChange(now)) {
                    firings.push_back({index, now, tracks});
                    scheduled.push_back(true);
                }
                // The due items go in front of anything still queued, in dueAtChange's order, and
                // the first of them starts now.
                queue.insert(queue.begin(), scheduled.begin(), scheduled.end());
                startNext();
            }
        }
    }

    // Only true is ever queued, so anything queued is a scheduled item. With nothing queued the
    // next item is a track. The track is reported to the clock and counted, and EveryTracks
    // entries follow that count.
    void startNext() {
        const bool scheduled = !queue.empty() && queue.front();
        if (!queue.empty())
            queue.pop_front();
        if (!scheduled) {
            clock.trackAired();
            ++tracks;
        }
        // For example, a track started at 10:00:00 ends at 10:03:20, and a scheduled item at
        // 10:00:10.
        ends = now.addSecs(scheduled ? itemSeconds : trackSeconds);
    }

    std::vector<QDateTime> firingsOf(size_t index) const {
        std::vector<QDateTime> times;
        for (const Firing& f : firings)
            if (f.entry == index)
                times.push_back(f.at);
        return times;
    }

    ScheduleClock clock{kBerlin};
    QDateTime now;
    QDateTime ends;
    qint64 steady = 0;
    // Lengths in seconds; the lateness limits in the tests are built from them.
    int trackSeconds = 200;
    int itemSeconds = 10;
    int tracks = 0;
    std::deque<bool> queue;
    std::vector<Firing> firings;
};

// Every local minute of [from, to) on which a timed entry is due, found minute by minute.
std::vector<QDateTime> occurrences(const ScheduleEntry& e, const QDateTime& from, const QDateTime& to) {
    std::vector<QDateTime> times;
    for (QDateTime t = from; t < to; t = t.addSecs(60)) {
        const QDateTime local = t.toTimeZone(kBerlin);
        const int minutes = local.time().hour() * 60 + local.time().minute();
        // AtMinute matches the local minute of the hour. AtTime matches minutes since local
        // midnight, so 08:30 is 510. Either one counts only on a day the entry's mask allows.
        const bool due = e.kind == ScheduleKind::AtMinute ? local.time().minute() == e.value : minutes == e.value;
        if (due && e.onDay(local.date().dayOfWeek()))
            times.push_back(t);
    }
    return times;
}

TEST(ScheduleClockTest, JingleEveryTwoTracksKeepsItsCadenceOverAHundredTracks) {
    Air air({entry(ScheduleKind::EveryTracks, 2)}, berlin(2026, 12, 14, 10, 0));
    air.goOnAir();
    // 100 tracks of 200 s and 50 jingles of 10 s fill 20500 s; the extra 100 s lets the hundredth
    // track finish.
    air.run(air.now.addSecs(100 * 200 + 50 * 10 + 100));
    ASSERT_GE(air.tracks, 100);
    // The i-th firing comes after exactly 2(i+1) tracks: the first after track 2, the tenth after
    // track 20.
    ASSERT_EQ(air.firings.size(), static_cast<size_t>(air.tracks / 2));
    for (size_t i = 0; i < air.firings.size(); ++i)
        EXPECT_EQ(air.firings[i].tracksBefore, static_cast<int>(2 * (i + 1))) << i;
}

TEST(ScheduleClockTest, TimedEntriesFireOnTimeAndOncePerOccurrence) {
    const QDateTime start = berlin(2026, 12, 14, 9, 7);  // a Monday
    const struct {
        const char* name;
        ScheduleEntry rule;
        qint64 latestSeconds;  // how late a firing may come after its occurrence
    } cases[] = {
        {"at minute 00, soft", entry(ScheduleKind::AtMinute, 0), 200},
        {"at minute 00, hard", entry(ScheduleKind::AtMinute, 0, true), 1},
        {"weekly show on Wednesday 20:00", entry(ScheduleKind::AtTime, 20 * 60, false, 1 << 2), 200},
        {"weekdays 07:30, hard", entry(ScheduleKind::AtTime, 7 * 60 + 30, true, 0x1f), 1},
    };
    // A soft entry may wait up to one whole 200 s track for the item on air to end. A hard one
    // cuts the item within a one-second step.
    for (const auto& c : cases) {
        Air air({c.rule}, start);
        air.goOnAir();
        const QDateTime end = start.addDays(7);
        air.run(end);
        // Occurrences in the last latestSeconds are left out because their firing may still be
        // pending. One such firing is why fired may hold one more.
        const std::vector<QDateTime> expected = occurrences(c.rule, start, end.addSecs(-c.latestSeconds));
        const std::vector<QDateTime> fired = air.firingsOf(0);
        ASSERT_GE(fired.size(), expected.size()) << c.name;
        ASSERT_LE(fired.size(), expected.size() + 1) << c.name;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_GE(fired[i], expected[i]) << c.name << " " << i;
            EXPECT_LE(expected[i].secsTo(fired[i]), c.latestSeconds) << c.name << " " << i;
            EXPECT_EQ(fired[i].toTimeZone(kBerlin).date().dayOfWeek(),
                      expected[i].toTimeZone(kBerlin).date().dayOfWeek());
        }
    }
}

TEST(ScheduleClockTest, EveryTenMinutesNeverTwiceWithinTenAndNeverMoreThanATrackLate) {
    Air air({entry(ScheduleKind::EveryMinutes, 10)}, berlin(2026, 12, 14, 10, 0));
    air.goOnAir();
    air.run(air.now.addSecs(24 * 3600));
    const std::vector<QDateTime> fired = air.firingsOf(0);
    ASSERT_GT(fired.size(), 100u);
    QDateTime last = berlin(2026, 12, 14, 10, 0);
    // Each gap, the first measured from going on air, is at least ten minutes. It is at most ten
    // minutes plus one track and one item, because a soft firing waits for the item on air to end.
    for (const QDateTime& at : fired) {
        EXPECT_GE(last.secsTo(at), 600);
        EXPECT_LE(last.secsTo(at), 600 + air.trackSeconds + air.itemSeconds);
        last = at;
    }
}

TEST(ScheduleClockTest, SummerTimeMovesNoLocalFiring) {
    const struct {
        const char* name;
        QDateTime from;
        int value;  // AtTime, minutes after midnight
        std::vector<QDateTime> expected;
    } cases[] = {
        {"09:00 across spring",
         berlin(2026, 3, 28, 0, 0),
         9 * 60,
         {berlin(2026, 3, 28, 9, 0), berlin(2026, 3, 29, 9, 0), berlin(2026, 3, 30, 9, 0)}},
        {"09:00 across autumn",
         berlin(2026, 10, 24, 0, 0),
         9 * 60,
         {berlin(2026, 10, 24, 9, 0), berlin(2026, 10, 25, 9, 0), berlin(2026, 10, 26, 9, 0)}},
        // 02:30 does not exist on the day of the spring change: it fires as the clock jumps to 03:00.
        {"02:30 skipped in spring",
         berlin(2026, 3, 28, 0, 0),
         2 * 60 + 30,
         {berlin(2026, 3, 28, 2, 30), berlin(2026, 3, 29, 3, 0), berlin(2026, 3, 30, 2, 30)}},
        // 02:30 comes twice on the day of the autumn change: it fires the first time only.
        {"02:30 twice in autumn",
         berlin(2026, 10, 24, 0, 0),
         2 * 60 + 30,
         {berlin(2026, 10, 24, 2, 30), QDateTime(QDate(2026, 10, 25), QTime(0, 30), QTimeZone::utc()),
          berlin(2026, 10, 26, 2, 30)}},
    };
    for (const auto& c : cases) {
        // Hard starts, so each firing lands within a second of its expected instant. The autumn
        // case gives the first 02:30 directly in UTC, as 00:30 while the two-hour summer offset
        // still holds.
        Air air({entry(ScheduleKind::AtTime, c.value, true)}, c.from);
        air.goOnAir();
        air.run(c.from.addSecs(3 * 24 * 3600));
        const std::vector<QDateTime> fired = air.firingsOf(0);
        ASSERT_EQ(fired.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < fired.size(); ++i) {
            EXPECT_GE(fired[i], c.expected[i]) << c.name << " " << i;
            EXPECT_LE(c.expected[i].secsTo(fired[i]), 1) << c.name << " " << i;
        }
    }
}

TEST(ScheduleClockTest, TwoEntriesDueAtOnceFireInFileOrderOnceEach) {
    Air air({entry(ScheduleKind::AtTime, 12 * 60), entry(ScheduleKind::AtMinute, 0)}, berlin(2026, 12, 14, 11, 50));
    air.goOnAir();
    air.run(berlin(2026, 12, 14, 12, 20));
    // The 12:00 entry and the minute-00 entry fall on the same change. Both fire at that one
    // instant, in list order, and neither fires again before 12:20.
    ASSERT_EQ(air.firings.size(), 2u);
    EXPECT_EQ(air.firings[0].entry, 0u);
    EXPECT_EQ(air.firings[1].entry, 1u);
    EXPECT_EQ(air.firings[0].at, air.firings[1].at);
}

TEST(ScheduleClockTest, WhatCameDueOffAirOrWhileTheMachineSleptIsNotPlayedLate) {
    const std::vector<ScheduleEntry> rules{entry(ScheduleKind::AtMinute, 0), entry(ScheduleKind::EveryMinutes, 10)};
    // Off air from 11:50 to 12:10.
    Air air(rules, berlin(2026, 12, 14, 11, 40));
    air.goOnAir();
    air.run(berlin(2026, 12, 14, 11, 50));
    air.clock.airStopped();
    // After airStopped, asking at 12:05 gives nothing, though the minute-00 entry was due at
    // 12:00.
    EXPECT_TRUE(air.clock.dueAtChange(berlin(2026, 12, 14, 12, 5)).empty());
    air.now = berlin(2026, 12, 14, 12, 10);
    // Back on air at 12:10, the 12:00 occurrence is not made up. The ten-minute entry counts again
    // from going on air, so its first firing comes at least 600 s later.
    air.goOnAir();
    air.firings.clear();
    air.run(berlin(2026, 12, 14, 12, 50));
    EXPECT_TRUE(air.firingsOf(0).empty());
    ASSERT_FALSE(air.firingsOf(1).empty());
    EXPECT_GE(berlin(2026, 12, 14, 12, 10).secsTo(air.firingsOf(1).front()), 600);

    // Asleep from 12:50 to 13:30: the wall clock moves on, the steady one does not.
    air.now = berlin(2026, 12, 14, 13, 30);
    // The item on air ends five seconds after waking, so a change comes soon. The 13:00 occurrence
    // passed during the sleep and never fires, while 14:00 fires once.
    air.ends = air.now.addSecs(5);
    air.firings.clear();
    air.run(berlin(2026, 12, 14, 13, 40));
    EXPECT_TRUE(air.firingsOf(0).empty());
    air.run(berlin(2026, 12, 14, 14, 5));
    EXPECT_EQ(air.firingsOf(0).size(), 1u);
}

TEST(ScheduleClockTest, AWeekOfMixedEntriesFiresEachOnTimeAndNeverTwice) {
    const QDateTime start = berlin(2026, 3, 25, 6, 3);  // the week of the spring change
    const std::vector<ScheduleEntry> rules{
        entry(ScheduleKind::AtMinute, 15, true),
        entry(ScheduleKind::AtMinute, 45),
        entry(ScheduleKind::AtTime, 8 * 60, false, 0x1f),
        entry(ScheduleKind::AtTime, 20 * 60, true, 1 << 6),
        entry(ScheduleKind::EveryTracks, 4),
        entry(ScheduleKind::EveryMinutes, 30),
    };
    Air air(rules, start);
    air.goOnAir();
    const QDateTime end = start.addDays(7);
    air.run(end);
    for (size_t i = 0; i < 4; ++i) {
        // Hard entries must fire within a second. Soft ones may wait one track plus three items,
        // since several due items can queue ahead of them.
        const qint64 latest = rules[i].hardStart ? 1 : air.trackSeconds + 3 * air.itemSeconds;
        const std::vector<QDateTime> expected = occurrences(rules[i], start, end.addSecs(-latest));
        const std::vector<QDateTime> fired = air.firingsOf(i);
        ASSERT_GE(fired.size(), expected.size()) << i;
        ASSERT_LE(fired.size(), expected.size() + 1) << i;
        for (size_t k = 0; k < expected.size(); ++k)
            EXPECT_TRUE(fired[k] >= expected[k] && expected[k].secsTo(fired[k]) <= latest)
                << i << ": " << expected[k].toString().toStdString() << " fired " << fired[k].toString().toStdString();
    }
    std::map<size_t, int> perEntry;
    for (const Air::Firing& f : air.firings)
        ++perEntry[f.entry];
    // The EveryTracks entry fires about once per four tracks. The 30-minute entry fires about 7 ×
    // 24 × 2 = 336 times in the week, within a tenth.
    EXPECT_NEAR(perEntry[4], air.tracks / 4, 1);
    EXPECT_NEAR(perEntry[5], 7 * 24 * 2, 7 * 24 * 2 / 10);
}

TEST(ScheduleClockTest, SwitchedOffEntriesAndAnEmptyScheduleFireNothing) {
    ScheduleEntry off = entry(ScheduleKind::EveryTracks, 1);
    off.enabled = false;
    // Tried with an empty list and with one switched-off entry that would otherwise fire after
    // every track. An hour passes with no firing and no hard start pending.
    for (const auto& rules : {std::vector<ScheduleEntry>{}, std::vector<ScheduleEntry>{off}}) {
        Air air(rules, berlin(2026, 12, 14, 10, 0));
        air.goOnAir();
        air.run(air.now.addSecs(3600));
        EXPECT_TRUE(air.firings.empty());
        EXPECT_FALSE(air.clock.nextHardStart());
    }
}

class ScheduleFileTest : public LibraryFixture {};

TEST_F(ScheduleFileTest, TheFileKeepsEveryKeyAndLeavesOutSectionsItCannotRead) {
    // Event3 has a kind the loader does not know, and Event4 a minute past 59. Each is left out
    // with one problem, and the other three keep their order and their keys.
    writeBytes(path(u"Schedule.ini"_s),
               "[Event1]\r\nKind=EveryTracks\r\nValue=2\r\nSource=/j\r\n"
               "[Event2]\r\nKind=AtTime\r\nValue=08:30\r\nDays=135\r\nSource=preset:Утро\r\nStart=hard\r\n"
               "Enabled=0\r\n"
               "[Event3]\r\nKind=Sometimes\r\nValue=1\r\nSource=/j\r\n"
               "[Event4]\r\nKind=AtMinute\r\nValue=61\r\nSource=/j\r\n"
               "[Event5]\r\nKind=EveryMinutes\r\nValue=15\r\nSource=/x.m3u\r\nStart=soft\r\n");
    const ScheduleFileContent content = loadScheduleFile(path(u"Schedule.ini"_s));
    ASSERT_EQ(content.entries.size(), 3u);
    EXPECT_EQ(content.problems.size(), 2);
    const ScheduleEntry& show = content.entries[1];
    EXPECT_EQ(show.kind, ScheduleKind::AtTime);
    // 08:30 is kept as 510 minutes after midnight, and Days=135 sets days 1, 3 and 5.
    EXPECT_EQ(show.value, 8 * 60 + 30);
    EXPECT_TRUE(show.onDay(1) && show.onDay(3) && show.onDay(5) && !show.onDay(2));
    EXPECT_EQ(show.source, u"preset:Утро"_s);
    EXPECT_TRUE(show.hardStart);
    EXPECT_FALSE(show.enabled);
    EXPECT_EQ(content.entries[2].value, 15);

    ASSERT_TRUE(saveScheduleFile(path(u"Again.ini"_s), content.entries));
    // Saving and loading again gives equal entries; a missing file loads as an empty schedule.
    EXPECT_EQ(loadScheduleFile(path(u"Again.ini"_s)).entries, content.entries);
    EXPECT_TRUE(loadScheduleFile(path(u"Missing.ini"_s)).entries.empty());
}

TEST_F(ScheduleFileTest, EveryEditReachesTheFile) {
    // Each edit of the model writes Schedule.ini at once, so the checks read the file rather than
    // the model.
    Schedule schedule(path(u"Schedule.ini"_s), log, [] { return QDateTime::currentDateTimeUtc(); });
    EXPECT_EQ(schedule.rowCount(), 0);
    ASSERT_TRUE(schedule.add(entry(ScheduleKind::EveryTracks, 3)));
    ASSERT_TRUE(schedule.add(entry(ScheduleKind::AtMinute, 30, true)));
    // Unchecking the Enabled cell of row 0 through the check-state role switches that entry off.
    ASSERT_TRUE(schedule.setData(schedule.index(0, Schedule::EnabledColumn), Qt::Unchecked, Qt::CheckStateRole));
    ScheduleEntry show = entry(ScheduleKind::AtTime, 18 * 60, false, 1 << 4);
    ASSERT_TRUE(schedule.replace(1, show));
    std::vector<ScheduleEntry> expected{entry(ScheduleKind::EveryTracks, 3), show};
    expected[0].enabled = false;
    EXPECT_EQ(loadScheduleFile(path(u"Schedule.ini"_s)).entries, expected);
    // 1 << 4 is Friday in the Rule column's text. The Next column ends with the entry's next time,
    // 18:00.
    EXPECT_EQ(schedule.data(schedule.index(1, Schedule::RuleColumn), Qt::DisplayRole).toString(), u"в 18:00 (пт)"_s);
    EXPECT_TRUE(
        schedule.data(schedule.index(1, Schedule::NextColumn), Qt::DisplayRole).toString().endsWith(u"18:00"_s));
    // Removing row 0 leaves only the replaced entry in the file.
    ASSERT_TRUE(schedule.remove(0));
    EXPECT_EQ(loadScheduleFile(path(u"Schedule.ini"_s)).entries, std::vector<ScheduleEntry>{show});
}

TEST_F(ScheduleFileTest, AFolderGivesItsFilesInTurnNeverTheSameTwiceInARow) {
    QDir(dir.path()).mkdir(u"jingles"_s);
    // The files are made in the order b, a, c, with a text file beside them; only the three MP3
    // files are offered.
    for (const char* name : {"b.mp3", "a.mp3", "c.mp3", "notes.txt"})
        writeBytes(path(u"jingles/"_s + QString::fromLatin1(name)), "x");
    // No preset picker is given because no source here names a preset.
    ScheduleSources sources({});
    ScheduleEntry jingles = entry(ScheduleKind::EveryTracks, 2);
    jingles.source = path(u"jingles"_s);
    QStringList given;
    QString problem;
    for (int i = 0; i < 5; ++i) {
        const auto entries = sources.entriesOf(jingles, &problem);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].origin, EntryOrigin::Schedule);
        EXPECT_TRUE(entries[0].title.isEmpty());  // no title tag: the stream keeps the station's name
        given << QFileInfo(entries[0].file).fileName();
    }
    // Files come in name order and start again at a after c, so the same one never follows itself.
    EXPECT_EQ(given, (QStringList{u"a.mp3"_s, u"b.mp3"_s, u"c.mp3"_s, u"a.mp3"_s, u"b.mp3"_s}));

    writeBytes(path(u"show.m3u"_s), "#EXTM3U\r\njingles/a.mp3\r\njingles/c.mp3\r\n");
    ScheduleEntry show = entry(ScheduleKind::AtTime, 600);
    show.source = path(u"show.m3u"_s);
    // A playlist file gives one entry per listed path. A source that does not exist gives no
    // entries and a problem text.
    EXPECT_EQ(sources.entriesOf(show, &problem).size(), 2u);
    show.source = path(u"nothing"_s);
    EXPECT_TRUE(sources.entriesOf(show, &problem).empty());
    EXPECT_FALSE(problem.isEmpty());
}

}  // namespace
