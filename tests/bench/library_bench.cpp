// Library speed: importing generated MP3 files beside a bare TagLib loop over the same files (the practical limit),
// opening a library of 100,000 rows up to its first screen, and the two path sweeps over it. Prints figures and
// ratios; asserts nothing.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <cstdio>

#include "library/id3_tags.h"
#include "library/library_import.h"
#include "library/library_maintenance.h"
#include "library/library_model.h"
#include "library/library_search.h"
#include "library/library_table.h"
#include "services/event_log.h"
#include "services/options.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/scripted_prompt.h"

namespace {

// Both the number of files generated and the count each rate check expects: libraryTagRate and
// importRate report 0 unless every one of these files came through.
constexpr int kFiles = 2000;
// Rows of the large library built by openLargeLibrary, a hundred per folder path, so row 12345
// becomes /music/folder123/track12345.mp3.
constexpr int kLibraryRows = 100000;

// Starts each measured library from the empty template database. The old copy is removed first
// because QFile::copy does not overwrite an existing file, and the owner is given read and write
// so the copy can be written whatever the template's permissions are.
void freshDatabase(const QString& database) {
    QFile::remove(database);
    QFile::copy(QStringLiteral(MARVOLIN_EMPTY_DATABASE), database);
    QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
}

// Each file gets an ID3v2.3 tag with Cyrillic text. Artists cycle through 50 values and albums
// through 200, so file 123 gets artist 23 and album 123, and many files share an artist and album
// as in a real collection.
QStringList makeFiles(const QString& folder) {
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < kFiles; ++i) {
        const QString file = QDir(folder).filePath(QStringLiteral("track%1.mp3").arg(i));
        makeMp3(file);
        writeId3v2(file, 3, [i](TagLib::ID3v2::Tag* t) {
            setFrame(t, "TPE1", {QStringLiteral("Исполнитель %1").arg(i % 50)});
            setFrame(t, "TIT2", {QStringLiteral("Песня номер %1").arg(i)});
            setFrame(t, "TALB", {QStringLiteral("Альбом %1").arg(i % 200)});
            setFrame(t, "TCON", {QStringLiteral("Rock")});
        });
        files << file;
    }
    return files;
}

// Reads the same tags and audio properties straight through TagLib. The checksum makes the work's
// results used and turns a run that read nothing into a rate of 0. TPE2 and TDRC are never
// written, so they only add lookups of empty lists.
double tagLibLoop(const QStringList& files) {
    QElapsedTimer timer;
    timer.start();
    long checksum = 0;
    for (const QString& file : files) {
        TagLib::MPEG::File f(QFile::encodeName(file).constData(), true, TagLib::AudioProperties::Average);
        if (auto* tag = f.ID3v2Tag())
            for (const char* id : {"TPE1", "TPE2", "TIT2", "TALB", "TCON", "TDRC"})
                checksum += tag->frameListMap()[id].size();
        if (auto* p = f.audioProperties())
            checksum += p->bitrate() + p->lengthInSeconds();
    }
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    // Divides kFiles rather than files.size(), which is the same list makeFiles produced.
    return checksum > 0 ? kFiles / seconds : 0;
}

// The library's own tag reading alone, without the database. Any file without tags makes the whole
// rate 0.
double libraryTagRate(const QStringList& files) {
    QElapsedTimer timer;
    timer.start();
    int read = 0;
    for (const QString& file : files)
        read += readFileTags(file, TagTextCleaner()).has_value();
    return read == kFiles ? kFiles / (static_cast<double>(timer.nsecsElapsed()) / 1e9) : 0;
}

// The database half of an import without tag reading: per file an append, an ID lookup and a
// two-field update, all under one Changes object committed once at the end. The timer starts after
// OpenLibrary, so opening is not counted.
double databaseRowRate(const QStringList& files, const QString& database) {
    freshDatabase(database);
    EventLog log(QFileInfo(database).path());
    LibraryTable table(database, log);
    table.OpenLibrary();
    QElapsedTimer timer;
    timer.start();
    LibraryTable::Changes changes(table);
    for (const QString& file : files) {
        TrackRecord row;
        row.File = file;
        row.DateAdded = QDateTime::currentDateTime();
        table.appendRecord(row);
        const auto id = table.LookupTrackID(file);
        table.updateFields(*id, {{LibraryField::Artist, file}, {LibraryField::Title, file}});
    }
    changes.commit();
    return kFiles / (static_cast<double>(timer.nsecsElapsed()) / 1e9);
}

double importRate(const QString& folder, const QString& database) {
    freshDatabase(database);
    EventLog log(QFileInfo(database).path());
    LibraryTable table(database, log);
    table.OpenLibrary();
    LibraryImport import(table, [] { return TagTextCleaner(); });
    ImportJob job(table, import);
    QEventLoop loop;
    // Connected before addPaths starts the job so its finished signal cannot go out before
    // anything listens for it.
    QObject::connect(&job, &ImportJob::finished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    job.addPaths({folder});
    loop.exec();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    // A rate is given only when every generated file became a row.
    return table.recordCount() == kFiles ? kFiles / seconds : 0;
}

// The quick search on the large library: a keystroke to the first screen of results, beside the same search run
// straight through sqlite3 (its built-in LIKE, which knows letter case only in Latin script).
std::pair<double, double> searchLargeLibrary(const QString& database) {
    EventLog log(QFileInfo(database).path());
    LibraryTable table(database, log);
    // The model is built before the library opens and is then read as the first screen would be,
    // so the time includes what the view pays for.
    LibraryModel model(table);
    table.OpenLibrary();
    LibrarySearch search(table);
    search.setColumn(LibraryField::Artist);
    double ours = 1e9;
    double limit = 1e9;
    // Each round keeps its best time for both sides. The search is cleared at the end of the round
    // so the next round starts from the whole list again.
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        search.quickSearch(QStringLiteral("сполн"));
        QString screen;
        // At most 40 rows, fewer if the table reports fewer; column 0 is skipped as in
        // openLargeLibrary.
        for (int row = 0; row < std::min(40, table.recordCount()); ++row)
            for (int column = 1; column < model.columnCount(); ++column)
                screen += model.index(row, column).data().toString();
        ours = std::min(ours, static_cast<double>(timer.nsecsElapsed()) / 1e6);
        search.quickSearch(QString());

        // The sqlite3 side opens its own connection and prepares its statement every round, so
        // that cost is inside its time.
        timer.restart();
        sqlite3* db = nullptr;
        sqlite3_open(database.toUtf8().constData(), &db);
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2(db, "SELECT ID FROM Files WHERE Artist LIKE '%' || ?1 || '%' ORDER BY ID", -1, &query,
                           nullptr);
        sqlite3_bind_text(query, 1, "сполн", -1, SQLITE_STATIC);
        int found = 0;
        while (sqlite3_step(query) == SQLITE_ROW)
            ++found;
        sqlite3_finalize(query);
        sqlite3_close(db);
        limit = std::min(limit, static_cast<double>(timer.nsecsElapsed()) / 1e6);
        // No match on either side means the measurement is meaningless, and both figures come back
        // as -1.
        if (found == 0 || table.recordCount() == 0)
            return {-1, -1};
    }
    return {ours, limit};
}

double openLargeLibrary(const QString& database) {
    freshDatabase(database);
    sqlite3* db = nullptr;
    sqlite3_open(database.toUtf8().constData(), &db);
    // One transaction around all 100,000 inserts, so sqlite3 commits once instead of once per row.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO Files (File, Artist, Title, Album, Genre, _Year, RCount, Rate, Duration, Bitrate, "
        "DateAdded, CategoryID) VALUES (?1, 'Исполнитель', 'Название', 'Альбом', 'Rock\r\n', 1999, 0, 0, "
        "215, 192, '2026-01-01 12:00:00', 1)",
        -1, &insert, nullptr);
    for (int i = 0; i < kLibraryRows; ++i) {
        // Only the path varies per row. SQLITE_TRANSIENT makes sqlite3 copy it, because this
        // QByteArray is gone after the iteration.
        const QByteArray file = QStringLiteral("/music/folder%1/track%2.mp3").arg(i / 100).arg(i).toUtf8();
        sqlite3_bind_text(insert, 1, file.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        // The reset lets the one prepared statement run again with the next path bound in.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    EventLog log(QFileInfo(database).path());
    LibraryTable table(database, log);
    LibraryModel model(table);
    QElapsedTimer timer;
    // Timed from OpenLibrary through reading the first 40 rows of every column after the first;
    // the insert phase is not counted.
    timer.start();
    table.OpenLibrary();
    QString screen;
    for (int row = 0; row < 40; ++row)
        for (int column = 1; column < model.columnCount(); ++column)
            screen += model.index(row, column).data().toString();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    return table.recordCount() == kLibraryRows && !screen.isEmpty() ? ms : -1;
}

double seconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// The two sweeps over every row of the large library (whose files are not there), beside a bare loop that only
// asks the file system for the same files.
void sweepLargeLibrary(const QString& large) {
    // The sweeps rewrite and then delete every row, so they run on a copy and Large.mdb stays as
    // openLargeLibrary built it.
    const QString database = QFileInfo(large).dir().filePath(QStringLiteral("Sweep.mdb"));
    QFile::remove(database);
    QFile::copy(large, database);
    EventLog log(QFileInfo(database).path());
    LibraryTable table(database, log);
    table.OpenLibrary();
    Options options;
    ScriptedPrompt prompt;
    LibraryMaintenance maintenance(table, log, prompt, options);
    const int rows = table.recordCount();

    QElapsedTimer timer;
    timer.start();
    long found = 0;
    // Rebuilds each row's original path from its index, the same formula as openLargeLibrary. None
    // of these files exist, so found stays 0, and any hit makes statRate 0.
    for (int row = 0; row < rows; ++row)
        found += QFileInfo::exists(QStringLiteral("/music/folder%1/track%2.mp3").arg(row / 100).arg(row));
    const double statRate = found == 0 ? rows / seconds(timer) : 0;

    table.setCurrentRow(0);
    // The scripted answers are taken in order. The check below shows /music being replaced by
    // /srv/music, so /music/folder0/track0.mp3 becomes /srv/music/folder0/track0.mp3.
    prompt.textAnswers = {QStringLiteral("/music"), QStringLiteral("/srv/music")};
    timer.restart();
    maintenance.ChangeFilePaths();
    const double changeSeconds = seconds(timer);
    const auto first = table.record(table.idAt(0));
    const bool changed = first && first->File.startsWith(QStringLiteral("/srv/music/"));

    timer.restart();
    // After the change every path lies under /srv/music, which holds none of the files, so a
    // correct sweep leaves no rows.
    maintenance.DeleteMissingFiles();
    const double deleteSeconds = seconds(timer);
    const bool deleted = table.recordCount() == 0;

    std::printf("change file paths over %d rows:    %8.0f rows/s, %.2f s (target < 5 s)%s\n", rows,
                rows / changeSeconds, changeSeconds, changed ? "" : " WRONG RESULT");
    std::printf("delete missing files over %d rows: %8.0f rows/s, %.2f s (target < 5 s)%s\n", rows,
                rows / deleteSeconds, deleteSeconds, deleted ? "" : " WRONG RESULT");
    // How close the delete sweep comes to bare existence checks on the same paths; 0 when the
    // checks were not valid.
    std::printf("file checks alone:                       %8.0f rows/s; delete sweep / checks %.2f\n", statRate,
                statRate > 0 ? (rows / deleteSeconds) / statRate : 0);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("music"));
    std::printf("making %d MP3 files...\n", kFiles);
    // Made once and reused by every round, so file creation is outside all the timings.
    const QStringList files = makeFiles(folder);

    double limit = 0;
    double tags = 0;
    double rows = 0;
    double rate = 0;
    // The best of several rounds of each: this machine's other work only ever slows a round down.
    for (int round = 0; round < 5; ++round) {
        // Each of these is a rate, so the best round is the highest one. Each measure keeps its
        // own database file.
        limit = std::max(limit, tagLibLoop(files));
        tags = std::max(tags, libraryTagRate(files));
        rows = std::max(rows, databaseRowRate(files, QDir(dir.path()).filePath(QStringLiteral("Rows.mdb"))));
        rate = std::max(rate, importRate(folder, QDir(dir.path()).filePath(QStringLiteral("DB.mdb"))));
    }
    std::printf("TagLib loop (limit): %8.0f files/s\n", limit);
    std::printf("library tag reading: %8.0f files/s\n", tags);
    std::printf("database rows alone: %8.0f rows/s\n", rows);
    std::printf("library import:      %8.0f files/s\n", rate);
    // 0 rather than a division by zero when the TagLib loop gave no rate.
    std::printf("import / limit:      %8.2f (target >= 0.80)\n", limit > 0 ? rate / limit : 0);

    const QString large = QDir(dir.path()).filePath(QStringLiteral("Large.mdb"));
    // Builds Large.mdb, which the search and the sweep then read. The sweep goes last because it
    // works on a copy that it empties.
    const double openMs = openLargeLibrary(large);
    std::printf("open %d rows and read the first screen: %.1f ms\n", kLibraryRows, openMs);
    const auto [searchMs, limitMs] = searchLargeLibrary(large);
    std::printf(
        "quick search to the first screen: %.1f ms; sqlite3 alone: %.1f ms; ratio %.2f (target <= 1.5, < 50 ms)\n",
        searchMs, limitMs, limitMs > 0 ? searchMs / limitMs : 0);
    sweepLargeLibrary(large);
    return 0;
}
