/*
 * Runs the station on air over the real engine with a schedule and checks what reaches the air.
 * The ScheduleAir fixture makes short tone MP3 files as tracks and jingles. Each track goes into
 * the library table and the operator's list. Presets, play history, auto fill, the schedule and
 * the air sequence all share one clock. That clock starts at a set time and runs at the real pace.
 * Tests start and stop the station, then read the play history and Log.txt to see which items
 * aired, with which origin, and when.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

#include "audio/audio_library.h"
#include "audio/bass_simple_fx.h"
#include "audio/bass_simple_server.h"
#include "audio/engine/engine.h"
#include "library/filter_presets.h"
#include "services/options.h"
#include "station/air_sequence.h"
#include "station/auto_fill.h"
#include "station/listener_monitor.h"
#include "station/on_air_list.h"
#include "station/play_history.h"
#include "station/schedule.h"
#include "station/schedule_file.h"
#include "station/schedule_sources.h"
#include "station/site_reporter.h"
#include "station/station_controller.h"
#include "station/station_vars.h"
#include "tests/support/files.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/scripted_prompt.h"
#include "tests/support/station_rig.h"
#include "tests/support/wait_for.h"

using namespace Qt::StringLiterals;

namespace {

// The station on air with a schedule, over the real engine; the schedule's clock is the test's, running from
// `start` at the pace of the real one.
template <bool RealTime>
class ScheduleAir : public StationRig {
protected:
    ScheduleAir() : StationRig(RealTime) {
        options.setInteger(Opt::ePort, 0);  // no stream is needed: the station plays on without one
        elapsed.start();
        QDir(dir.path()).mkdir(u"jingles"_s);
        // Two 0.2 s jingles at different pitches give a folder source two files to alternate.
        for (int i = 0; i < 2; ++i)
            makeTone(path(u"jingles/id%1.mp3"_s.arg(i)), {.seconds = 0.2, .frequency = 1000.0 + 200 * i, .kbps = 32});
    }

    // Adds a tone both as a library row and as an entry in the operator's list. Its length is
    // rounded to whole seconds, so 0.3 s becomes 0.
    void track(const QString& name, double seconds) {
        const QString file = path(name + u".mp3"_s);
        makeTone(file, {.seconds = seconds, .frequency = 440, .kbps = 32});
        TrackRecord row;
        row.File = file;
        row.Artist = u"Artist "_s + name;
        row.Title = name;
        row.Duration = static_cast<int>(std::lround(seconds));
        table.appendRecord(row);
        table.refresh();
        list.append({{file, row.Artist, row.Title, u"0:01"_s, QString::number(row.Duration)}});
    }

    void writeSchedule(const ScheduleEntry& entry) {
        ASSERT_TRUE(saveScheduleFile(path(u"Schedule.ini"_s), {entry}));
        schedule.load();
    }

    // Builds an entry whose source is the jingles folder; hard makes it cut the item on air when
    // due.
    ScheduleEntry jingles(ScheduleKind kind, int value, bool hard = false) const {
        ScheduleEntry entry;
        entry.kind = kind;
        entry.value = value;
        entry.hardStart = hard;
        entry.source = path(u"jingles"_s);
        return entry;
    }

    // History gives the newest rows first; reversed, they run in air order.
    std::vector<HistoryRow> aired() const {
        std::vector<HistoryRow> rows = history.recent(PlayHistory::kRecentKept);
        std::reverse(rows.begin(), rows.end());
        return rows;
    }

    // Two seconds before noon, so an entry at minute 00 comes due two seconds into a test.
    QDateTime start = QDateTime(QDate(2026, 12, 14), QTime(11, 59, 58), QTimeZone::utc());
    QElapsedTimer elapsed;
    // The schedule's time is start plus the real time since construction. Assigning start later
    // moves this clock at once.
    AirClock clock = [this] { return start.addMSecs(elapsed.elapsed()); };
    // Each of these members is built from those declared above it, so their declaration order
    // matters.
    FilterPresets presets{path(u"FilterPresets"_s), log};
    PlayHistory history{table, log, clock};
    AutoFill fill{{list, table, presets, options, history, log}, clock};
    Schedule schedule{path(u"Schedule.ini"_s), log, clock, QTimeZone::utc()};
    AirSequence sequence{{station, list, history, fill, schedule, log}};
};

using ScheduleAirTest = ScheduleAir<false>;
using ScheduleAirLiveTest = ScheduleAir<true>;

TEST_F(ScheduleAirTest, AJingleEveryTwoTracksGoesInAheadOfTheListWhichGoesOnAfterIt) {
    for (int i = 0; i < 5; ++i)
        track(u"song%1"_s.arg(i), 0.3);
    writeSchedule(jingles(ScheduleKind::EveryTracks, 2));

    station.StartStation();
    // Waits for 18 aired rows, six rounds of two songs and a jingle. A yes answer is queued for
    // the scripted prompt before stopping.
    ASSERT_TRUE(waitFor([this] { return history.recent(PlayHistory::kRecentKept).size() >= 18; }));
    prompt.yesNoAnswers = {true};
    station.StopStation();

    const std::vector<HistoryRow> rows = aired();
    int song = 0;
    QString lastJingle;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Every third row is a jingle, counting from index 2: rows 2, 5, 8 and so on.
        const bool jingleTurn = i % 3 == 2;
        EXPECT_EQ(rows[i].source, jingleTurn ? EntryOrigin::Schedule : EntryOrigin::Operator) << i;
        if (jingleTurn) {
            const QString name = QFileInfo(rows[i].file).fileName();
            EXPECT_NE(name, lastJingle) << i;
            // Jingles are not in the library table, so they carry no file id.
            EXPECT_FALSE(rows[i].fileId);
            lastJingle = name;
        } else {
            // The operator's list goes on in its order after each jingle.
            EXPECT_EQ(QFileInfo(rows[i].file).baseName(), u"song%1"_s.arg(song++ % 5)) << i;
        }
    }
    const QString logText = readUtf8(path(u"Log.txt"_s));
    const qsizetype firings = logText.count(u"Расписание: Event1 (после каждых 2 треков, "_s);
    // Firings are logged when due, so the log may hold one more than the jingles that aired before
    // the stop.
    EXPECT_GE(firings, static_cast<qsizetype>(rows.size() / 3));
    EXPECT_LE(firings, static_cast<qsizetype>(rows.size() / 3 + 1));
    EXPECT_GE(logText.count(u"Смена трека на "_s + path(u"jingles/"_s)), static_cast<qsizetype>(rows.size() / 3));
}

TEST_F(ScheduleAirTest, APresetGivesOneTrackByTheRotationRulesAndAGonePresetNone) {
    track(u"a"_s, 0.3);
    track(u"b"_s, 0.3);
    FilterFormState everyone;
    everyone.at(FilterKey::Artist) = {u"<>"_s, u"nobody"_s};
    ASSERT_TRUE(presets.SaveFilterPreset(u"Все"_s, everyone));
    // Records a as started on air, so b is the only track not yet heard.
    history.started(list.at(0), table.LookupTrackID(list.at(0).file));
    // Preset sources are resolved through auto fill's pick.
    ScheduleSources sources([this](const QString& preset) { return fill.pickFromPreset(preset); });
    ScheduleEntry pick = jingles(ScheduleKind::AtTime, 600);
    pick.source = u"preset:Все"_s;
    QString problem;
    const std::vector<PlaylistEntry> picked = sources.entriesOf(pick, &problem);
    ASSERT_EQ(picked.size(), 1u) << problem.toStdString();
    EXPECT_EQ(picked[0].file, list.at(1).file);  // the track never heard wins
    EXPECT_EQ(picked[0].origin, EntryOrigin::Schedule);
    pick.source = u"preset:Нет такого"_s;
    EXPECT_TRUE(sources.entriesOf(pick, &problem).empty());
    EXPECT_TRUE(problem.contains(u"Нет такого"_s));
}

TEST_F(ScheduleAirTest, WhatCameDueOffAirIsNotPlayedLate) {
    for (int i = 0; i < 3; ++i)
        track(u"song%1"_s.arg(i), 0.3);
    // Due at 11:59, while the station is off air.
    start = QDateTime(QDate(2026, 12, 14), QTime(11, 58, 30), QTimeZone::utc());
    writeSchedule(jingles(ScheduleKind::AtMinute, 59, true));
    // The clock now reads half a minute past the 11:59 occurrence, which went by while off air.
    start = start.addSecs(60);
    // A tick while off air puts nothing into the list, which still holds its three tracks.
    sequence.tick();
    EXPECT_EQ(list.count(), 3);
    station.StartStation();
    ASSERT_TRUE(waitFor([this] { return history.recent(PlayHistory::kRecentKept).size() >= 8; }));
    prompt.yesNoAnswers = {true};
    station.StopStation();
    for (const HistoryRow& row : aired())
        EXPECT_EQ(row.source, EntryOrigin::Operator);
    EXPECT_FALSE(readUtf8(path(u"Log.txt"_s)).contains(u"Расписание"_s));
}

TEST_F(ScheduleAirLiveTest, AHardStartCutsTheTrackOnAirWithinASecondOfItsTime) {
    // A six-second track starts two seconds before noon; the hard start at minute 00 should cut
    // it.
    track(u"long"_s, 6);
    writeSchedule(jingles(ScheduleKind::AtMinute, 0, true));
    station.StartStation();
    ASSERT_TRUE(waitFor([this] { return history.recent(2).size() == 2; }, 6000));
    prompt.yesNoAnswers = {true};
    station.StopStation();

    const std::vector<HistoryRow> rows = aired();
    const QDateTime minute(QDate(2026, 12, 14), QTime(12, 0), QTimeZone::utc());
    EXPECT_EQ(rows[0].source, EntryOrigin::Operator);
    // The track was heard for at most three seconds before the cut. A missing value counts as 99
    // and fails.
    EXPECT_LE(rows[0].heardSeconds.value_or(99), 3);
    EXPECT_EQ(rows[1].source, EntryOrigin::Schedule);
    EXPECT_GE(rows[1].started, minute);
    // The jingle started no earlier than noon and at most one second after it.
    EXPECT_LE(minute.msecsTo(rows[1].started), 1000);
}

}  // namespace
