/*
 * Tests how artist credits are split and folded, and how AutoFill chooses tracks from a real
 * library on a clock the test sets. In AutoFillTest, the history and the fill both read the same
 * `now` lambda, so moving `now` moves both clocks together. play() plays an entry the way the
 * station does: it makes the entry current, starts its history row, calls topUp, notes how few
 * entries were left ahead, and then advances `now` by the entry's length. Each recorded airing is
 * collected in `airings`, and audit() checks them against the separation options.
 */
#include "station/auto_fill.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "library/filter_presets.h"
#include "library/sqlite_db.h"
#include "services/options.h"
#include "station/artist_credit.h"
#include "station/on_air_list.h"
#include "station/play_history.h"
#include "tests/support/library_fixture.h"
#include "tests/support/rotation_audit.h"

using namespace Qt::StringLiterals;

namespace {

// The cases fold ё to е, lower the case and trim spaces. They split on feat., Feat, ft., &,
// commas, и and x, and count a name only once after folding ("A & a" gives one artist). An empty
// credit gives no artists.
TEST(ArtistCreditTest, EachCreditedArtistCountsFoldedAndOnce) {
    const struct {
        const char* credit;
        QStringList artists;
    } cases[] = {
        {"Ёлка", {u"елка"_s}},
        {"  ЁЛКА  ", {u"елка"_s}},
        {"A feat. B", {u"a"_s, u"b"_s}},
        {"A Feat B", {u"a"_s, u"b"_s}},
        {"A ft. B", {u"a"_s, u"b"_s}},
        {"A & B", {u"a"_s, u"b"_s}},
        {"A, B, C", {u"a"_s, u"b"_s, u"c"_s}},
        {"Мумий Тролль и Земфира", {u"мумий тролль"_s, u"земфира"_s}},
        {"A x B", {u"a"_s, u"b"_s}},
        {"A & a", {u"a"_s}},
        {"Xzibit", {u"xzibit"_s}},
        {"Иванов", {u"иванов"_s}},
        {"", {}},
    };
    // The credit is streamed after the check so a failure names its case.
    for (const auto& c : cases)
        EXPECT_EQ(creditedArtists(QString::fromUtf8(c.credit)), c.artists) << c.credit;
}

// Auto-fill over a real library on a clock the test moves on. play() stands in for the station: it puts the next
// entry on air as the station controller does (the history is written, the fill asked again) and lets it play out.
class AutoFillTest : public LibraryFixture {
protected:
    AutoFillTest() {
        // A fixed seed makes random tie-breaks repeat from run to run.
        fill.seed(7);
        QObject::connect(&history, &PlayHistory::recorded,
                         [this](const HistoryRow& aired) { airings.push_back(aired); });
    }

    // A library row; its file exists unless `present` is false.
    qint64 row(const QString& artist, const QString& title, int seconds = 240, double rate = 0, bool present = true) {
        // The counter gives every row its own file, so rows with the same title still point to
        // different files.
        const QString file = path(u"track%1.mp3"_s.arg(++m_files));
        // With present false the row has no file behind it, as needed for the missing-file cases.
        if (present)
            writeBytes(file, "audio");
        TrackRecord record;
        record.File = file;
        record.Artist = artist;
        record.Title = title;
        record.Duration = seconds;
        record.Rate = rate;
        const qint64 id = *table.appendRecord(record);
        table.refresh();
        libraryNames.emplace_back(artist, title);
        return id;
    }

    // For example, five entries with index 1 on air leave 3 ahead.
    int ahead() const { return list.count() - 1 - list.currentIndex(); }

    // Plays `count` entries from the one after the current; false when the list ran dry.
    bool play(int count) {
        for (int i = 0; i < count; ++i) {
            const int next = list.currentIndex() + 1;
            if (next >= list.count())
                return false;
            list.setCurrentIndex(next);
            const PlaylistEntry entry = list.at(next);
            // The airing is recorded before topUp so the fill sees the newest airing when it
            // chooses the next track.
            history.started(entry, table.LookupTrackID(entry.file));
            fill.topUp();
            // Measured after topUp, so this is what the fill leaves behind, not the gap it is
            // about to close.
            fewestAhead = std::min(fewestAhead, ahead());
            // Advancing the clock by the entry's own length makes the separation windows count
            // played time.
            now = now.addSecs(entry.seconds());
        }
        return true;
    }

    RotationAudit audit() const {
        // The options are in minutes and the audit works in seconds.
        return RotationAudit::of(airings, libraryNames, options.integer(Opt::eArtistSeparation) * 60,
                                 options.integer(Opt::eTitleSeparation) * 60);
    }

    // A fixed UTC start keeps results apart from the real clock and time zone.
    QDateTime now = QDateTime(QDate(2026, 12, 13), QTime(10, 0), QTimeZone::utc());
    Options options;
    OnAirList list;
    FilterPresets presets{path(u"FilterPresets"_s), log};
    PlayHistory history{table, log, [this] { return now; }};
    AutoFill fill{{list, table, presets, options, history, log}, [this] { return now; }};
    // Starts high so the first play() lowers it to a real count.
    int fewestAhead = 1000;
    std::vector<HistoryRow> airings;
    std::vector<std::pair<QString, QString>> libraryNames;

private:
    int m_files = 0;
};

// With auto-fill off topUp adds nothing, and remove-previous mode keeps the fill inactive even
// with the flag on. The single track fills all four slots once the in-order mode is chosen.
TEST_F(AutoFillTest, OffOrInTheRemovePreviousModeNothingIsAdded) {
    row(u"A"_s, u"1"_s);
    fill.topUp();
    EXPECT_EQ(list.count(), 0);
    options.setFlag(Opt::rbPlayModeRemovePrev, true);
    options.setFlag(Opt::chAutoFill, true);
    EXPECT_FALSE(fill.active());
    EXPECT_EQ(list.count(), 0);
    options.setFlag(Opt::rbPlayModeDefault, true);  // switching to the in-order mode fills at once
    EXPECT_TRUE(fill.active());
    EXPECT_EQ(list.count(), 4);
}

// The small libraries, each played for four hours on the fast clock: the rules hold whenever some track could keep
// them, the rules bend where none can, and the list never has fewer entries ahead than asked.
TEST_F(AutoFillTest, SmallLibrariesKeepTheRulesWhenTheyCanAndNeverRunDry) {
    struct Library {
        const char* name;
        std::vector<std::pair<QString, QString>> rows;  // artist, title
        bool rulesBend;
    };
    std::vector<Library> libraries{
        {"one artist", {{u"Solo"_s, u"1"_s}, {u"solo"_s, u"2"_s}, {u"SOLO"_s, u"3"_s}}, true},
        {"many artists", {}, false},
        {"credits",
         {{u"A feat. B"_s, u"1"_s},
          {u"B & C"_s, u"2"_s},
          {u"C, D"_s, u"3"_s},
          {u"D x E"_s, u"4"_s},
          {u"E и F"_s, u"5"_s},
          {u"F ft. G"_s, u"6"_s}},
         false},
        {"ё and case",
         {{u"Ёлка"_s, u"1"_s}, {u"елка"_s, u"2"_s}, {u"ЕЛКА"_s, u"3"_s}, {u"Би-2"_s, u"1"_s}, {u"би-2"_s, u"2"_s}},
         false},
    };
    // Fifty distinct singles are added to every library except the one-artist library, which keeps
    // only its three tracks.
    for (int a = 0; a < 50; ++a) {
        libraries[1].rows.emplace_back(u"Artist %1"_s.arg(a), u"Song %1"_s.arg(a));
        libraries[2].rows.emplace_back(u"Single %1"_s.arg(a), u"Song %1"_s.arg(a));
        libraries[3].rows.emplace_back(u"Single %1"_s.arg(a), u"Song %1"_s.arg(a));
    }
    for (const Library& library : libraries) {
        SCOPED_TRACE(library.name);
        list.clear();
        airings.clear();
        libraryNames.clear();
        // Files and History are wiped between libraries so earlier airings do not steer the next
        // library.
        ASSERT_TRUE(table.database()->exec("DELETE FROM Files; DELETE FROM History"));
        table.OpenLibrary();
        for (const auto& [artist, title] : library.rows)
            row(artist, title);
        options.setFlag(Opt::chAutoFill, false);
        // Turning the flag off and on starts a fresh fill over the new rows.
        options.setFlag(Opt::chAutoFill, true);
        list.setCurrentIndex(0);
        // Entry 0 goes on air with no file id, the same way play() starts the entries after it.
        history.started(list.at(0), std::nullopt);
        fewestAhead = 1000;
        // Sixty plays of 240 seconds each make four hours.
        ASSERT_TRUE(play(60));
        EXPECT_EQ(fewestAhead, 3);
        const RotationAudit checked = audit();
        EXPECT_EQ(checked.violations, 0);
        // Only the one-artist library has no track that keeps the artist rule, so only it may bend
        // the rules.
        EXPECT_EQ(checked.bent > 0, library.rulesBend);
    }
}

TEST_F(AutoFillTest, WhenNoTrackMeetsTheRulesTheLongestUnheardArtistIsTakenAndLoggedOnceAnHour) {
    for (const QString& artist : {u"Old"_s, u"Recent"_s, u"Newest"_s})
        for (int title = 1; title <= 20; ++title)
            row(artist, QString::number(title));
    // Each artist was heard within the hour, "Old" longest ago.
    const struct {
        QString artist;
        int minutesAgo;
    } heard[] = {{u"Old"_s, 50}, {u"Recent"_s, 30}, {u"Newest"_s, 10}};
    // Each start is back-dated by moving `now` and then restoring it.
    for (const auto& h : heard) {
        const QDateTime at = now;
        now = at.addSecs(-h.minutesAgo * 60);
        history.started({u"x.mp3"_s, h.artist, u"other"_s, {}, {}}, std::nullopt);
        now = at;
    }
    // Closes the last of the three airings so none of them is still on air.
    history.ended();
    options.setInteger(Opt::eAutoFillAhead, 1);
    options.setFlag(Opt::chAutoFill, true);
    ASSERT_EQ(list.count(), 2);
    // "Old" was heard 50 minutes ago, the longest of the three, so it goes first, then "Recent".
    EXPECT_EQ(list.at(0).artist, u"Old"_s);
    EXPECT_EQ(list.at(1).artist, u"Recent"_s);
    play(6);
    EXPECT_EQ(readUtf8(path(u"Log.txt"_s)).count(u"правило исполнителя не выполнить"_s), 1);
    // The first six plays took 6 × 240 s = 24 minutes, and ten more add 40, for 64 minutes in all.
    // This crosses the hour, so the message is logged a second time.
    play(10);  // past the hour
    EXPECT_EQ(readUtf8(path(u"Log.txt"_s)).count(u"правило исполнителя не выполнить"_s), 2);
}

TEST_F(AutoFillTest, LongestUnheardWinsAndRatingRaisesTheChanceAmongTies) {
    row(u"A"_s, u"heard"_s);
    row(u"B"_s, u"never, rated"_s, 240, 9);
    row(u"C"_s, u"never"_s, 240, 0);
    history.started({u"x.mp3"_s, u"A"_s, u"heard"_s, {}, {}}, std::nullopt);
    now = now.addSecs(24 * 3600);
    // With nothing asked ahead, each fill adds exactly one entry, the first choice.
    options.setInteger(Opt::eAutoFillAhead, 0);
    std::map<QString, int> firsts;
    for (unsigned seed = 0; seed < 200; ++seed) {
        list.clear();
        fill.seed(seed);
        options.setFlag(Opt::chAutoFill, false);
        options.setFlag(Opt::chAutoFill, true);
        ASSERT_EQ(list.count(), 1);
        ++firsts[list.at(0).artist];
    }
    // A was heard a day ago, while B and C were never heard, so A can never win. Over 200 seeds,
    // B, rated 9, must win more than three times as often as C, and C must still win sometimes.
    EXPECT_EQ(firsts[u"A"_s], 0);  // never heard goes first
    EXPECT_GT(firsts[u"B"_s], 3 * firsts[u"C"_s]);
    EXPECT_GT(firsts[u"C"_s], 0);
}

TEST_F(AutoFillTest, MissingUnplayableAndUnmatchedTracksNeverStallTheFill) {
    const struct {
        const char* name;
        int missing;
        int present;
        bool presetMatchesNothing;
        int expectedEntries;
    } cases[] = {
        {"all files missing", 5, 0, false, 0},
        {"some files missing", 5, 2, false, 4},
        {"a preset that matches nothing", 0, 3, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list.clear();
        ASSERT_TRUE(table.database()->exec("DELETE FROM Files"));
        table.OpenLibrary();
        for (int i = 0; i < c.missing; ++i)
            row(u"Gone %1"_s.arg(i), u"x"_s, 240, 0, false);
        for (int i = 0; i < c.present; ++i)
            row(u"Here %1"_s.arg(i), u"y"_s);
        FilterFormState nothing;
        // A preset that requires the artist "Nobody" matches no row.
        nothing.at(FilterKey::Artist) = {u"="_s, u"Nobody"_s};
        presets.SaveFilterPreset(u"Никто"_s, nothing);
        options.setText(Opt::cbAutoFillPool, c.presetMatchesNothing ? u"Никто"_s : AutoFill::wholeLibrary());
        options.setFlag(Opt::chAutoFill, false);
        options.setFlag(Opt::chAutoFill, true);
        // Missing rows are skipped. Two present rows still fill four entries because tracks
        // repeat.
        EXPECT_EQ(list.count(), c.expectedEntries);
        for (const PlaylistEntry& entry : list.entries())
            EXPECT_TRUE(entry.artist.startsWith(u"Here"_s));
    }
    // A file that does not play is not chosen again.
    options.setText(Opt::cbAutoFillPool, AutoFill::wholeLibrary());
    ASSERT_EQ(list.count(), 4);
    const QString bad = list.at(1).file;
    // After the file is marked unplayable and its entry is removed, topUp fills the gap without
    // choosing that file again.
    fill.unplayable(bad);
    list.removeAt(1);
    fill.topUp();
    ASSERT_EQ(list.count(), 4);
    for (const PlaylistEntry& entry : list.entries())
        EXPECT_NE(entry.file, bad);
}

TEST_F(AutoFillTest, TheHistoryRecordsEveryAiringWithItsSourceAndHowLongItWasHeard) {
    const qint64 id = row(u"A"_s, u"1"_s, 200);
    row(u"B"_s, u"2"_s, 200);
    // A jingle outside the library, 10 seconds long, is added by the operator.
    list.append({{path(u"jingle.mp3"_s), u"Станция"_s, u"Позывной"_s, u"0:10"_s, u"10"_s}});
    options.setFlag(Opt::chAutoFill, true);
    list.setCurrentIndex(0);
    history.started(list.at(0), std::nullopt);
    now = now.addSecs(10);
    play(2);
    history.ended();

    // What a restart reads back from the table.
    PlayHistory reread(table, log, [this] { return now; });
    const std::vector<HistoryRow> rows = reread.recent(10);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].source, EntryOrigin::Operator);
    EXPECT_EQ(rows[2].heardSeconds, 10);
    EXPECT_FALSE(rows[2].fileId);
    EXPECT_EQ(rows[1].source, EntryOrigin::AutoFill);
    EXPECT_EQ(rows[1].heardSeconds, 200);
    EXPECT_EQ(rows[0].source, EntryOrigin::AutoFill);
    EXPECT_EQ(rows[0].heardSeconds, 200);
    // The two auto-filled airings are the two library rows, in either order; this sum assumes the
    // second row's id follows the first.
    EXPECT_EQ(rows[1].fileId.value_or(0) + rows[0].fileId.value_or(0), id + id + 1);
    // The 10-second jingle plus one 200-second track puts the newest start 210 seconds after the
    // first.
    EXPECT_EQ(rows[2].started.secsTo(rows[0].started), 210);
    // Only auto-filled entries carry the accessible description; the operator's jingle has none.
    EXPECT_EQ(list.data(list.index(1, OnAirList::ArtistColumn), Qt::AccessibleDescriptionRole).toString(),
              u"Добавлено автозаполнением"_s);
    EXPECT_TRUE(list.data(list.index(0, OnAirList::ArtistColumn), Qt::AccessibleDescriptionRole).isNull());
}

TEST_F(AutoFillTest, AnOldDatabaseGainsTheHistoryTableAndKeepsItsRows) {
    const qint64 id = row(u"A"_s, u"1"_s);
    table.CloseLibrary();
    {
        QString error;
        auto db = SqliteDatabase::open(path(u"DB.mdb"_s), &error);
        ASSERT_TRUE(db && db->exec("DROP TABLE History"));
    }
    // Reopening must create the History table again without losing the Files row.
    table.OpenLibrary();
    ASSERT_TRUE(table.record(id));
    history.started({table.record(id)->File, u"A"_s, u"1"_s, {}, {}}, id);
    EXPECT_EQ(PlayHistory(table, log, [this] { return now; }).recent(5).size(), 1u);
}

}  // namespace
