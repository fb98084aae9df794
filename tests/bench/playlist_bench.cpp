// On-air list speed: putting a 10,000-row library on air, and saving and loading a 10,000-entry playlist.
// Prints the times; asserts nothing.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include "library/library_table.h"
#include "services/event_log.h"
#include "services/options.h"
#include "station/on_air_list.h"
#include "station/playlist_commands.h"
#include "tests/support/scripted_prompt.h"

namespace {

// Number of library rows made, so also the number of entries the add, save and load each handle;
// the printed labels reuse it.
constexpr int kRows = 10000;

// Reads nanoseconds and divides by a million, so 2,500,000 ns becomes 2.5 ms and times under a
// millisecond keep their fraction.
double msSince(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString database = QDir(dir.path()).filePath(QStringLiteral("DB.mdb"));
    QFile::copy(QStringLiteral(MARVOLIN_EMPTY_DATABASE), database);
    // QFile::copy keeps the source file's permissions, so the copy is made readable and writable
    // for its owner before the table opens it.
    QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
    // A five-byte file on disk; every row's File points at this one path.
    const QString audio = QDir(dir.path()).filePath(QStringLiteral("track.mp3"));
    QFile file(audio);
    file.open(QIODevice::WriteOnly);
    file.write("audio");
    file.close();

    EventLog log(dir.path());
    LibraryTable table(database, log);
    table.OpenLibrary();
    LibraryTable::Changes changes(table);
    // Artists repeat every 100 rows and durations run from 180 to 299; row 250, for example, gets
    // artist 50 and duration 190.
    for (int i = 0; i < kRows; ++i) {
        TrackRecord row;
        row.File = audio;
        row.Artist = QStringLiteral("Исполнитель %1").arg(i % 100);
        row.Title = QStringLiteral("Песня %1").arg(i);
        row.Duration = 180 + i % 120;
        table.appendRecord(row);
    }
    // Every row is appended while the Changes object is alive, and committed once after the loop,
    // then the table is refreshed before the commands read it.
    changes.commit();
    table.refresh();

    OnAirList list;
    Options options;
    ScriptedPrompt prompt;
    PlaylistCommands commands(list, table, log, prompt, options);

    // Only the three command calls are timed; building the library and the commands is left out.
    QElapsedTimer timer;
    timer.start();
    commands.addAllToAir();
    const double addAll = msSince(timer);

    const QString playlist = QDir(dir.path()).filePath(QStringLiteral("big.mvpl"));
    timer.restart();
    commands.SavePlaylist(playlist);
    const double save = msSince(timer);
    // The list is emptied so the count printed below is what the load alone put on air.
    list.clear();
    timer.restart();
    commands.LoadPlaylist(playlist);
    const double load = msSince(timer);

    std::printf("add all of %d library rows to air: %7.1f ms (%d entries)\n", kRows, addAll, kRows);
    std::printf("save a %d-entry playlist:          %7.1f ms\n", kRows, save);
    std::printf("load a %d-entry playlist:          %7.1f ms (%d entries)\n", kRows, load, list.count());
    return 0;
}
