/*
 * Runs the station end to end on the real audio engine with auto-fill on and an emptied list. The
 * test checks three things: the list fills itself, entries stay queued ahead, and every airing is
 * written to the history with its source and without the broken file. The fixture members are
 * built in declaration order: presets, history, fill, schedule, then sequence. Each one takes
 * references to those declared before it and to StationRig's list, table, station and options.
 */
#include <gtest/gtest.h>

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
#include "station/site_reporter.h"
#include "station/station_controller.h"
#include "station/station_vars.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/scripted_prompt.h"
#include "tests/support/station_rig.h"
#include "tests/support/wait_for.h"

using namespace Qt::StringLiterals;

namespace {

// The station on air with auto-fill on, over the real engine on its fast clock: tracks play in milliseconds.
class AutoFillAirTest : public StationRig {
protected:
    AutoFillAirTest() : StationRig(false) {
        options.setInteger(Opt::ePort, 0);  // no stream is needed: the station plays on without one
        // With zero artist and title separation the four tones may repeat straight away, so a
        // four-track library can yield twelve airings without the rules standing in the way.
        options.setInteger(Opt::eArtistSeparation, 0);
        options.setInteger(Opt::eTitleSeparation, 0);
        // Asks for two entries queued beyond the one on air; the check at the end only needs one
        // of them to be left after the stop.
        options.setInteger(Opt::eAutoFillAhead, 2);
    }

    FilterPresets presets{path(u"FilterPresets"_s), log};
    PlayHistory history{table, log, systemAirClock()};
    AutoFill fill{{list, table, presets, options, history, log}, systemAirClock()};
    Schedule schedule{path(u"Schedule.ini"_s), log, systemAirClock()};
    AirSequence sequence{{station, list, history, fill, schedule, log}};
};

TEST_F(AutoFillAirTest, AnEmptyListStartsFillsItselfAndEveryAiringIsRecordedWithItsSource) {
    for (int i = 0; i < 4; ++i) {
        TrackRecord row;
        row.File = path(u"tone%1.mp3"_s.arg(i));
        // Each tone has its own pitch and lasts 0.3 seconds, so on the fast clock twelve airings
        // pass in a short wait.
        makeTone(row.File, {.seconds = 0.3, .frequency = 300.0 + 100 * i, .kbps = 32});
        row.Artist = u"Artist %1"_s.arg(i);
        row.Title = u"Tone %1"_s.arg(i);
        row.Duration = 1;
        table.appendRecord(row);
    }
    TrackRecord broken;
    broken.File = path(u"broken.mp3"_s);
    // Plain text bytes under an .mp3 name give the engine a file it cannot play.
    writeBytes(broken.File, "no sound here");
    broken.Artist = u"Broken"_s;
    broken.Title = u"Broken"_s;
    table.appendRecord(broken);
    // Refresh so the table sees the appended rows before the fill reads them.
    table.refresh();
    options.setFlag(Opt::chAutoFill, true);
    list.clear();  // an operator who emptied the list before the start

    station.StartStation();
    ASSERT_TRUE(station.onAir());
    // Twelve airings from four good tones means the fill had to come round to the same tracks
    // several times.
    ASSERT_TRUE(waitFor([this] { return history.recent(PlayHistory::kRecentKept).size() >= 12; }));
    // The scripted prompt answers yes to the question the stop asks, and the answer is queued
    // before the call.
    prompt.yesNoAnswers = {true};
    station.StopStation();

    const std::vector<HistoryRow> aired = history.recent(PlayHistory::kRecentKept);
    for (const HistoryRow& row : aired) {
        EXPECT_EQ(row.source, EntryOrigin::AutoFill);
        EXPECT_TRUE(row.fileId);
        EXPECT_TRUE(row.heardSeconds);
        EXPECT_NE(row.artist, u"Broken"_s);  // tried at most once, never aired
    }
    int brokenEntries = 0;
    for (const PlaylistEntry& entry : list.entries())
        brokenEntries += entry.artist == u"Broken"_s;
    EXPECT_LE(brokenEntries, 1);
    // count - 1 - currentIndex is the number of entries after the one on air; for example, count
    // 10 with index 8 leaves 1.
    EXPECT_GE(list.count() - 1 - list.currentIndex(), 1);
}

}  // namespace
