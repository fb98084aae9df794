/*
 * Tests bringing MP3 files into the library table. LibraryImport adds or refreshes one file's row
 * and lists a folder's MP3s, and ImportJob does the same over many paths, reporting progress,
 * failures and stored IDs through signals. The fixture builds tagged files, runs a job until its
 * finished signal, then reads back every row the table shows through refresh, idAt and records.
 * Later tests cover cancelling, a threaded import that must match a serial one row for row, and a
 * killed worker process that must leave an intact database.
 */
#include "library/library_import.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <taglib/id3v2tag.h>

#include "tests/support/library_fixture.h"
#include "tests/support/mp3_fixture.h"

using namespace Qt::StringLiterals;

namespace {

class LibraryImportTest : public LibraryFixture {
protected:
    // Creates or rewrites an MP3 under the fixture's folder, making any missing parent folders,
    // with a fixed TPE1 and the given title in TIT2.
    QString tagged(const QString& name, const QString& title) {
        QString file = path(name);
        QDir().mkpath(QFileInfo(file).path());
        makeMp3(file);
        writeId3v2(file, 3, [&](TagLib::ID3v2::Tag* t) {
            setFrame(t, "TPE1", {u"Кино"_s});
            setFrame(t, "TIT2", {title});
        });
        return file;
    }
    // Refreshes the table first so rows stored by the job show up, then fetches the records in the
    // table's own row order.
    std::vector<TrackRecord> rows() {
        table.refresh();
        std::vector<qint64> ids;
        ids.reserve(static_cast<size_t>(table.recordCount()));
        for (int i = 0; i < table.recordCount(); ++i)
            ids.push_back(table.idAt(i));
        return table.records(ids);
    }
    // Waits up to 30 seconds for the finished signal and keeps the failure list it carries as its
    // first argument; a timeout ends the test through ASSERT.
    void runJob(const QStringList& paths) {
        QSignalSpy finished(&job, &ImportJob::finished);
        job.addPaths(paths);
        ASSERT_TRUE(finished.wait(30000));
        failures = finished.takeFirst().at(0).value<QList<ImportJob::Failure>>();
    }

    // Declared before job, which is built from it: members are constructed in declaration order,
    // so import exists by then. The lambda supplies a default TagTextCleaner.
    LibraryImport import{table, [] { return TagTextCleaner(); }};
    ImportJob job{table, import};
    QList<ImportJob::Failure> failures;
};

TEST_F(LibraryImportTest, AFileGetsPlaceholdersThenItsTags) {
    const QString file = tagged(u"a.mp3"_s, u"Группа крови"_s);
    // The row is first stored with placeholders and then filled from the tags, so an empty tag
    // leaves its field empty rather than holding the placeholder.
    ASSERT_EQ(import.AddFileToLibrary(file), LibraryImport::Outcome::Added);
    const auto all = rows();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].File, file);
    EXPECT_EQ(all[0].Artist, u"Кино"_s);
    EXPECT_EQ(all[0].Title, u"Группа крови"_s);
    EXPECT_EQ(all[0].Album, u""_s) << "empty tags replace the placeholders";
    EXPECT_EQ(all[0].Genre, u""_s);
    EXPECT_EQ(all[0].Duration, 1);
    EXPECT_NEAR(all[0].Bitrate, 128, 8);
    EXPECT_EQ(all[0].CategoryID, 1);
    // DateAdded is set at import time, so it lies within a minute of now.
    EXPECT_LE(all[0].DateAdded.secsTo(QDateTime::currentDateTime()), 60);
    // A missing path and a directory both give NotAFile and add no row.
    EXPECT_EQ(import.AddFileToLibrary(path(u"missing.mp3"_s)), LibraryImport::Outcome::NotAFile);
    EXPECT_EQ(import.AddFileToLibrary(dir.path()), LibraryImport::Outcome::NotAFile);
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(LibraryImportTest, ImportingAFolderAgainRefreshesItsRowsInsteadOfAddingPlaceholders) {
    const QString file = tagged(u"music/a.mp3"_s, u"Title"_s);
    runJob({path(u"music"_s)});
    // Rewriting the same file changes its title; the second folder import must update the single
    // row instead of adding one.
    tagged(u"music/a.mp3"_s, u"New title"_s);  // the operator fixed the tag meanwhile
    runJob({path(u"music"_s)});
    EXPECT_TRUE(failures.isEmpty());
    auto all = rows();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].Title, u"New title"_s);
    EXPECT_EQ(import.AddFileToLibrary(file), LibraryImport::Outcome::Refreshed);
    EXPECT_EQ(rows().size(), 1u);

    // With the filter on, the new row for b.mp3 still holds its placeholders and fails the artist
    // filter, so the import cannot find it to fill in its tags, and its title stays "-".
    table.setFilter(FilterCondition::compare(LibraryField::Artist, FilterCondition::Op::Equal, u"Кино"_s));
    table.setFiltered(true);
    const QString other = tagged(u"b.mp3"_s, u"Other"_s);
    import.AddFileToLibrary(other);
    table.setFiltered(false);
    EXPECT_EQ(rows().back().Title, u"-"_s) << "a row the filter hides is not found, so it keeps its placeholders";
}

TEST_F(LibraryImportTest, FolderImportTakesEveryMp3OfItsTreeOnce) {
    tagged(u"music/one.mp3"_s, u"1"_s);
    tagged(u"music/TWO.MP3"_s, u"2"_s);
    tagged(u"music/sub/three.Mp3"_s, u"3"_s);
    writeBytes(path(u"music/cover.jpg"_s), "jpeg");
    // A link from sub back to music makes a cycle; the listing must still end, give each MP3 once
    // whatever the letter case of its extension, and leave out cover.jpg.
    ASSERT_TRUE(QFile::link(path(u"music"_s), path(u"music/sub/loop"_s)));

    QStringList files = LibraryImport::ImportFolder(path(u"music"_s));
    files.sort();
    EXPECT_EQ(files, (QStringList{path(u"music/TWO.MP3"_s), path(u"music/one.mp3"_s), path(u"music/sub/three.Mp3"_s)}));
}

// A file with nothing to play gets no row: on air it would only stand as dashes and stop the station.
TEST_F(LibraryImportTest, FilesWithoutSoundAreLeftOutAndTheImportGoesOn) {
    const QString kept = tagged(u"music/a.mp3"_s, u"A"_s);
    writeBytes(path(u"music/broken.mp3"_s), QByteArray(2048, '\x01'));
    writeBytes(path(u"music/empty.mp3"_s), QByteArray());
    tagged(u"music/z.mp3"_s, u"Z"_s);
    QSignalSpy progress(&job, &ImportJob::progress);
    runJob({path(u"music"_s), kept});

    ASSERT_EQ(failures.size(), 2);
    // Sorted by path so the checks do not depend on the order of the report.
    std::sort(failures.begin(), failures.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    EXPECT_EQ(failures[0].path, path(u"music/broken.mp3"_s));
    EXPECT_EQ(failures[0].error, u"в файле нет звука MP3"_s);
    EXPECT_EQ(failures[1].path, path(u"music/empty.mp3"_s));
    EXPECT_EQ(failures[1].error, u"файл пуст"_s);
    // Neither file had a row before, so there is none to keep.
    EXPECT_FALSE(failures[0].rowKept || failures[1].rowKept);
    QStringList titles;
    for (const auto& r : rows())
        titles << r.Title;
    titles.sort();
    EXPECT_EQ(titles, (QStringList{u"A"_s, u"Z"_s})) << "a.mp3 named twice is one row";
    ASSERT_FALSE(progress.isEmpty());
    // The folder holds four .mp3 files and kept is named again, so progress ends at 5 of 5 while
    // only two rows result.
    EXPECT_EQ(progress.last().at(0).toInt(), 5);
    EXPECT_EQ(progress.last().at(1).toInt(), 5);

    // A row whose file has lost its sound since stays as it was, and the report says so.
    writeBytes(kept, QByteArray());
    runJob({kept});
    ASSERT_EQ(failures.size(), 1);
    // The row that already existed survives the failed reread, and rowKept marks that.
    EXPECT_TRUE(failures[0].rowKept);
    EXPECT_EQ(rows().size(), 2u);
}

TEST_F(LibraryImportTest, RereadingTagsRefreshesTheChosenRows) {
    const QString file = tagged(u"a.mp3"_s, u"Before"_s);
    import.AddFileToLibrary(file);
    writeId3v2(file, 3, [](TagLib::ID3v2::Tag* t) { setFrame(t, "TIT2", {u"After"_s}); });
    QSignalSpy finished(&job, &ImportJob::finished);
    // Rereads tags only for the given row IDs, here the single row.
    job.rereadRows({rows()[0].ID});
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(rows()[0].Title, u"After"_s);
}

TEST_F(LibraryImportTest, CancellingStopsAfterTheFileInHand) {
    for (int i = 0; i < 5; ++i)
        tagged(u"music/"_s + QString::number(i) + u".mp3"_s, u"T"_s);
    QSignalSpy finished(&job, &ImportJob::finished);
    job.addPaths({path(u"music"_s)});
    // Cancelling right after addPaths emits finished at once, before any event loop runs, and no
    // file is stored even after 50 ms of events.
    job.cancel();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(job.isRunning());
    QTest::qWait(50);
    EXPECT_EQ(rows().size(), 0u);
}

// Cancelling between two slices of a long import keeps what was stored, stores nothing more and names every
// stored row once.
TEST_F(LibraryImportTest, CancellingInTheMiddleKeepsTheStoredRowsAndNamesThem) {
    constexpr int kFiles = 300;
    for (int i = 0; i < kFiles; ++i)
        tagged(u"music/"_s + QString::number(i) + u".mp3"_s, u"T"_s);
    int doneAtCancel = 0;
    // Cancels inside the first progress report that counts stored files, so the cancel falls
    // between two slices; doneAtCancel records how many were stored by then.
    QObject::connect(&job, &ImportJob::progress, &job, [&](int done, int) {
        if (done > 0 && doneAtCancel == 0) {
            doneAtCancel = done;
            job.cancel();
        }
    });
    QSignalSpy imported(&job, &ImportJob::rowsImported);
    QSignalSpy finished(&job, &ImportJob::finished);
    job.addPaths({path(u"music"_s)});
    ASSERT_TRUE(finished.wait(30000));
    ASSERT_GT(doneAtCancel, 0);
    ASSERT_LT(doneAtCancel, kFiles) << "one slice stored every file; the cancel came too late to test";
    // Runs events for a while to catch any late slice or second finished signal.
    QTest::qWait(100);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(job.isRunning());
    const auto all = rows();
    EXPECT_EQ(static_cast<int>(all.size()), doneAtCancel);
    EXPECT_EQ(table.recordCount(), doneAtCancel) << "the table shows the rows stored before the cancel";
    ASSERT_EQ(imported.count(), 1);
    // rowsImported fires once and lists the IDs in the same order as the rows the table shows.
    const auto ids = imported.first().at(0).value<QList<qint64>>();
    ASSERT_EQ(ids.size(), static_cast<qsizetype>(all.size()));
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(ids[static_cast<qsizetype>(i)], all[i].ID);
}

// The job reads tags on several threads and stores them in batches, and ends with the rows one file at a time
// would give, in the same order: without and with a filter the new rows do not pass.
TEST_F(LibraryImportTest, AThreadedImportStoresTheRowsASerialImportStores) {
    for (const bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "filtered" : "not filtered");
        const QString music = path(filtered ? u"filtered"_s : u"plain"_s);
        QStringList files;
        for (int i = 0; i < 40; ++i) {
            // Forty files spread over four subfolders, alternating ID3v2.3 and 2.4, with three
            // artists and a numeric second genre.
            const QString file = music + u"/"_s + QString::number(i % 4) + u"/"_s + QString::number(i) + u".mp3"_s;
            QDir().mkpath(QFileInfo(file).path());
            makeMp3(file);
            writeId3v2(file, i % 2 ? 3 : 4, [i](TagLib::ID3v2::Tag* t) {
                setFrame(t, "TPE1", {u"Исполнитель "_s + QString::number(i % 3)});
                setFrame(t, "TIT2", {u"Песня "_s + QString::number(i)});
                setFrame(t, "TALB", {u"Альбом"_s});
                setFrame(t, "TCON", {u"Rock"_s, u"17"_s});
            });
        }
        // broken.mp3 fails in both imports; it is dropped from tracks so the indexes below pick
        // real tracks.
        writeBytes(music + u"/0/broken.mp3"_s, QByteArray(2048, '\x01'));
        QStringList tracks = LibraryImport::ImportFolder(music);
        tracks.removeIf([](const QString& file) { return file.endsWith(u"broken.mp3"_s); });
        const QStringList requests{tracks[3], music, tracks[5]};  // two files twice, one already in the library

        // Builds one library: tracks[3] is added before the filter, then the requests go either
        // through an ImportJob or one file at a time through AddFileToLibrary, with folders
        // expanded by ImportFolder.
        const auto importAll = [&](LibraryTable& into, bool threaded) {
            LibraryImport importer(into, [] { return TagTextCleaner(); });
            importer.AddFileToLibrary(tracks[3]);
            // None of the new files has the filter's artist, so when filtered is set every new row
            // is hidden during the import.
            into.applyFilter(FilterCondition::compare(LibraryField::Artist, FilterCondition::Op::Equal, u"Кино"_s),
                             filtered);
            if (threaded) {
                ImportJob threadedJob(into, importer);
                QSignalSpy done(&threadedJob, &ImportJob::finished);
                threadedJob.addPaths(requests);
                EXPECT_TRUE(done.wait(30000));
            } else {
                for (const QString& request : requests)
                    for (const QString& file :
                         QFileInfo(request).isDir() ? LibraryImport::ImportFolder(request) : QStringList{request})
                        importer.AddFileToLibrary(file);
            }
            into.applyFilter({}, false);
            std::vector<qint64> ids;
            for (int i = 0; i < into.recordCount(); ++i)
                ids.push_back(into.idAt(i));
            auto stored = into.records(ids);
            for (TrackRecord& row : stored)
                row.DateAdded = {};
            return stored;
        };
        const QString serialPath = music + u"-serial.mdb"_s;
        QFile::copy(QStringLiteral(MARVOLIN_EMPTY_DATABASE), serialPath);
        // Each library is a fresh copy of the empty database, given owner read and write.
        QFile::setPermissions(serialPath, QFile::ReadOwner | QFile::WriteOwner);
        LibraryTable serial(serialPath, log);
        serial.OpenLibrary();
        const auto expected = importAll(serial, false);
        const QString threadedPath = music + u"-threaded.mdb"_s;
        QFile::copy(QStringLiteral(MARVOLIN_EMPTY_DATABASE), threadedPath);
        QFile::setPermissions(threadedPath, QFile::ReadOwner | QFile::WriteOwner);
        LibraryTable threaded(threadedPath, log);
        threaded.OpenLibrary();
        const auto got = importAll(threaded, true);

        // Unfiltered, duplicates refresh existing rows and the tracks give 40 rows. Filtered, no
        // earlier row is found, so each request adds one: 1 pre-added + tracks[3] again + 40 from
        // the folder + tracks[5] again = 43. All but the pre-added row keep placeholders, which
        // gives 42.
        ASSERT_EQ(got.size(), filtered ? 43u : 40u);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            for (const auto& info : libraryFields())
                EXPECT_EQ(got[i].value(info.field), expected[i].value(info.field)) << "row " << i << " " << info.column;
        const auto placeholders =
            std::count_if(got.begin(), got.end(), [](const TrackRecord& row) { return row.Title == u"-"_s; });
        EXPECT_EQ(placeholders, filtered ? 42 : 0) << "rows the filter hides keep their placeholders";
    }
}

// A real process killed in the middle of an import leaves a database that opens and holds what was stored.
TEST_F(LibraryImportTest, KillingAnImportLeavesAReadableDatabase) {
    for (int i = 0; i < 300; ++i)
        tagged(u"music/"_s + QString::number(i) + u".mp3"_s, u"Title "_s + QString::number(i));
    // Closes the fixture's connection so the worker process writes the database alone.
    table.CloseLibrary();

    QProcess worker;
    // Each line the worker prints counts as one stored row; lines are read until at least 100 have
    // arrived, and then the worker is killed mid-import.
    worker.start(QStringLiteral(MARVOLIN_IMPORT_WORKER), {path(u"DB.mdb"_s), path(u"music"_s)});
    ASSERT_TRUE(worker.waitForStarted(10000));
    int stored = 0;
    while (stored < 100 && worker.waitForReadyRead(20000))
        stored += static_cast<int>(worker.readAll().count('\n'));
    ASSERT_GE(stored, 100);
    worker.kill();
    ASSERT_TRUE(worker.waitForFinished(10000));

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path(u"DB.mdb"_s).toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    // The integrity check answers with a single row "ok" when the file has no damage.
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);

    table.OpenLibrary();
    // Every row the worker reported is there, and fewer than all 300, since it was killed before
    // finishing.
    EXPECT_GE(table.recordCount(), stored);
    EXPECT_LT(table.recordCount(), 300);
}

}  // namespace
