// Auto-fill over 72 hours of simulated airtime on a fast clock, a library of 5,000 rows by 400 artists: rule
// violations where the rules could be kept, the longest stretch with fewer entries ahead than asked, the spread of
// plays; then the time to choose one track from 100,000 rows. Prints the figures; asserts nothing.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <map>

#include "library/filter_presets.h"
#include "library/library_table.h"
#include "services/event_log.h"
#include "services/options.h"
#include "station/auto_fill.h"
#include "station/on_air_list.h"
#include "station/play_history.h"
#include "tests/support/rotation_audit.h"

using namespace Qt::StringLiterals;

namespace {

// Nanoseconds to milliseconds as a double.
double msSince(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// A program folder with a library of `rows` rows by `artists` artists; every tenth credit names two artists.
struct Station {
    // Copies the empty database, writes one five-byte file that every row points at, and adds all
    // rows in one commit. Row i credits artist i % artists; rows with i % 10 == 9 add a second
    // artist, so with 400 artists row 9 credits artists 9 and 66. Lengths run from 150 to 329 s
    // (row 1 gets 150 + 37 = 187); every fifth row is rated 5. seed(1) makes the choices repeat
    // from run to run.
    Station(int rows, int artists) {
        const QString database = dir.filePath(u"DB.mdb"_s);
        QFile::copy(QStringLiteral(MARVOLIN_EMPTY_DATABASE), database);
        // Owner read and write, so the library can write to the copy.
        QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
        const QString audio = dir.filePath(u"track.mp3"_s);
        QFile file(audio);
        file.open(QIODevice::WriteOnly);
        file.write("audio");
        file.close();
        table.OpenLibrary();
        LibraryTable::Changes changes(table);
        for (int i = 0; i < rows; ++i) {
            TrackRecord row;
            row.File = audio;
            row.Artist = u"Исполнитель %1"_s.arg(i % artists);
            if (i % 10 == 9)
                row.Artist += u" feat. Исполнитель %1"_s.arg((i * 7 + 3) % artists);
            row.Title = u"Песня %1"_s.arg(i);
            row.Duration = 150 + (i * 37) % 180;
            row.Rate = (i % 5 == 0) ? 5 : 0;
            table.appendRecord(row);
            names.emplace_back(row.Artist, row.Title);
        }
        changes.commit();
        table.refresh();
        fill.seed(1);
    }

    // Declared in build order: the folder before the files in it, the table before history and
    // fill, now before the lambdas that read it.
    QTemporaryDir temp;
    QDir dir{temp.path()};
    QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(0, 0), QTimeZone::utc());
    EventLog log{temp.path()};
    LibraryTable table{dir.filePath(u"DB.mdb"_s), log};
    Options options;
    OnAirList list;
    FilterPresets presets{dir.filePath(u"FilterPresets"_s), log};
    // Both clocks return this struct's now, so moving now is all the simulated time there is.
    PlayHistory history{table, log, [this] { return now; }};
    AutoFill fill{{list, table, presets, options, history, log}, [this] { return now; }};
    std::vector<std::pair<QString, QString>> names;
};

// Each step moves now by the length of the current entry, starts the next, and lets auto-fill top
// up. Time spent with fewer than wanted entries ahead adds up into a stretch that a well-stocked
// step resets: with wanted 3, 10 entries and next 7, 10 − 1 − 7 = 2 is short.
void simulate() {
    Station station(5000, 400);
    std::vector<HistoryRow> airings;
    QObject::connect(&station.history, &PlayHistory::recorded,
                     [&airings](const HistoryRow& row) { airings.push_back(row); });
    station.options.setFlag(Opt::chAutoFill, true);
    const int wanted = station.options.integer(Opt::eAutoFillAhead);
    const QDateTime end = station.now.addSecs(72 * 3600);
    OnAirList& list = station.list;
    qint64 stretch = 0;
    qint64 longestStretch = 0;
    // Records the first entry's start before the loop; each recorded play lands in airings.
    station.history.started(list.at(0), std::nullopt);
    while (station.now < end) {
        station.now = station.now.addSecs(list.at(list.currentIndex()).seconds());
        const int next = list.currentIndex() + 1;
        // No next entry means auto-fill did not refill the list, and the run ends with a message.
        if (next >= list.count()) {
            std::printf("the list ran dry at %s\n", qPrintable(station.now.toString(Qt::ISODate)));
            return;
        }
        list.setCurrentIndex(next);
        station.history.started(list.at(next), std::nullopt);
        station.fill.topUp();
        if (list.count() - 1 - next < wanted)
            longestStretch = std::max(longestStretch, stretch += list.at(next).seconds());
        else
            stretch = 0;
    }
    const RotationAudit audit = RotationAudit::of(airings, station.names, 60 * 60, 180 * 60);
    std::map<QString, int> perArtist;
    std::map<QString, int> perTrack;
    for (const HistoryRow& row : airings) {
        // perArtist counts each credited artist, so a two-artist row counts for both.
        ++perTrack[PlayHistory::trackKey(row.artist, row.title)];
        for (const QString& artist : creditedArtists(row.artist))
            ++perArtist[artist];
    }
    const auto [fewest, most] = std::minmax_element(perArtist.begin(), perArtist.end(),
                                                    [](const auto& a, const auto& b) { return a.second < b.second; });
    const int mostPerTrack = std::max_element(perTrack.begin(), perTrack.end(), [](const auto& a, const auto& b) {
                                 return a.second < b.second;
                             })->second;
    std::printf("72 h on air, 5,000 rows by 400 artists: %zu tracks played\n", airings.size());
    std::printf("  rule violations where the rules could be kept: %d (target 0); rules bent where none could: %d\n",
                audit.violations, audit.bent);
    std::printf("  longest stretch with fewer than %d entries ahead: %lld s (target 0)\n", wanted,
                static_cast<long long>(longestStretch));
    std::printf(
        "  spread: %zu of 5,000 tracks played, at most %d times each; artists heard %d to %d times "
        "(%zu of 400 artists)\n",
        perTrack.size(), mostPerTrack, fewest->second, most->second, perArtist.size());
}

// Ahead is set to 0 so turning auto-fill on measures the pool read with a single choice; then each
// of 200 picks moves to the last entry, leaving none ahead, starts it, advances 200 s and times
// one top-up.
void chooseAtScale() {
    constexpr int kRows = 100000;
    constexpr int kPicks = 200;
    Station station(kRows, 8000);
    station.options.setInteger(Opt::eAutoFillAhead, 0);
    QElapsedTimer load;
    load.start();
    station.options.setFlag(Opt::chAutoFill, true);  // reads the pool and chooses the entry to play
    const double loadMs = msSince(load);
    station.options.setInteger(Opt::eAutoFillAhead, 1);
    double total = 0;
    double worst = 0;
    for (int i = 0; i < kPicks; ++i) {
        station.list.setCurrentIndex(station.list.count() - 1);
        station.history.started(station.list.at(station.list.currentIndex()), std::nullopt);
        station.now = station.now.addSecs(200);
        QElapsedTimer timer;
        timer.start();
        station.fill.topUp();
        const double ms = msSince(timer);
        total += ms;
        worst = std::max(worst, ms);
    }
    std::printf(
        "choosing one track from %d rows: %.2f ms on average, %.2f ms at most (target < 5 ms); first fill "
        "with the pool read: %.1f ms\n",
        kRows, total / kPicks, worst, loadMs);
}

}  // namespace

// A QCoreApplication must exist for the Qt objects; the figures are printed and the result is
// always 0.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    simulate();
    chooseAtScale();
    return 0;
}
