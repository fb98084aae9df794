/*
 * Checks LibraryTable on the fixture's database: opening and the log lines it writes, a database
 * that cannot be opened, finding a path under the current sort and filter, and values that hold
 * SQL characters. ChangesTest covers the Changes batch guard: nested batches, batches left without
 * commit, and one that cannot start because another connection holds the write lock. The last test
 * holds that lock from a running sqlite3 process. It checks that rotation counts are held back,
 * reported once and written after the lock is released.
 */
#include "library/library_table.h"

#include <QProcess>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "tests/support/library_fixture.h"
#include "tests/support/wait_for.h"

using namespace Qt::StringLiterals;

namespace {

class LibraryTableTest : public LibraryFixture {
protected:
    // Stamps DateAdded with the current time; a failed append fails the test through EXPECT and
    // returns 0.
    qint64 add(const QString& file, const QString& artist, int year = 0) {
        TrackRecord r;
        r.File = file;
        r.Artist = artist;
        r.Year = year;
        r.DateAdded = QDateTime::currentDateTime();
        const auto id = table.appendRecord(r);
        EXPECT_TRUE(id);
        return id.value_or(0);
    }
    // Filled by the tests that connect to statusChanged.
    QString status;
};

TEST_F(LibraryTableTest, OpeningLogsToTheFileAndCountsTheRows) {
    ASSERT_TRUE(table.isOpen());
    QObject::connect(&table, &LibraryTable::statusChanged, &table, [this](const QString& s) { status = s; });
    add(u"/music/a.mp3"_s, u"A"_s);
    // Reopening emits the status with the row count.
    table.OpenLibrary();  // what "Загрузить базу данных" does
    EXPECT_EQ(status, u"Файлов: 1"_s);
    const QString logText = readUtf8(path(u"Log.txt"_s));
    // Two loads: the fixture's own open, checked above, and this reopen.
    EXPECT_EQ(logText.count(u"Event (0) База данных загружена"_s), 2);
    EXPECT_EQ(logText.count(u"Event (0) База данных закрыта"_s), 2);
}

TEST_F(LibraryTableTest, ADatabaseThatCannotBeOpenedLeavesTheLibraryClosed) {
    const struct {
        const char* name;
        QByteArray content;  // empty: no file at all
    } cases[] = {{"missing", {}}, {"not a database", "This is not an SQLite file at all, just text.\n"}};
    for (const auto& c : cases) {
        // Each case starts with no database file; empty content leaves it absent.
        QFile::remove(path(u"DB.mdb"_s));
        if (!c.content.isEmpty())
            writeBytes(path(u"DB.mdb"_s), c.content);
        table.OpenLibrary();
        EXPECT_FALSE(table.isOpen()) << c.name;
        EXPECT_EQ(table.recordCount(), 0);
        // A closed library refuses appends and lookups.
        EXPECT_FALSE(table.appendRecord(TrackRecord{})) << c.name;
        EXPECT_FALSE(table.LocateTrack(u"/x.mp3"_s));
        clockAhead += std::chrono::hours(1);  // the same error within the hour would be held back
    }
    // One logged error per case, since the clock moved on between them.
    EXPECT_EQ(readUtf8(path(u"Errors.txt"_s)).count(u"Error (1) Не удалось загрузить базу данных"_s), 2);
}

TEST_F(LibraryTableTest, APathInTwoRowsIsFoundInTheFirstRowOfTheCurrentOrder) {
    const qint64 older = add(u"/music/same.mp3"_s, u"Old"_s, 1990);
    const qint64 newer = add(u"/music/same.mp3"_s, u"New"_s, 2000);
    const qint64 other = add(u"/music/other's song.mp3"_s, u"Other"_s, 1995);
    table.refresh();

    // Without a sort the first of the two rows is the older one, added first.
    EXPECT_EQ(table.LookupTrackID(u"/music/same.mp3"_s), older);
    table.setSort(LibrarySort{LibraryField::Year, true});
    // The Year sort with the flag true puts 2000 ahead of 1990, so the same path now resolves to
    // newer.
    EXPECT_EQ(table.LookupTrackID(u"/music/same.mp3"_s), newer);
    table.setSort(std::nullopt);
    // Year >= 1995 hides older (1990), leaving newer and other.
    table.setFilter(FilterCondition::compare(LibraryField::Year, FilterCondition::Op::GreaterOrEqual, 1995));
    table.setFiltered(true);
    EXPECT_EQ(table.recordCount(), 2) << "the count passes the filter";
    EXPECT_EQ(table.LookupTrackID(u"/music/same.mp3"_s), newer);

    // Starts from row 0 so the check below sees the search move the current record.
    table.setCurrentRow(0);
    // The apostrophe in the path must not break the search.
    EXPECT_TRUE(table.LocateTrack(u"/music/other's song.mp3"_s));
    EXPECT_EQ(table.currentRecord()->ID, other);
    EXPECT_FALSE(table.LocateTrack(u"/music/SAME.mp3"_s)) << "paths match with letter case";
    EXPECT_EQ(table.currentRecord()->ID, other) << "a failed search does not move the current record";

    table.OpenLibrary();
    EXPECT_TRUE(table.filtered()) << "filter and sort survive reopening";
    EXPECT_EQ(table.recordCount(), 2);
}

TEST_F(LibraryTableTest, ValuesAreBoundNeverSplicedIntoStatements) {
    // A value with a quote, a statement separator and a comment marker is stored as a path and an
    // artist, filtered on and looked up; each step must treat it as plain text.
    const QString hostile = u"x'); DROP TABLE Files; --"_s;
    const qint64 id = add(hostile, hostile);
    table.setFilter(FilterCondition::compare(LibraryField::Artist, FilterCondition::Op::Equal, hostile));
    table.setFiltered(true);
    EXPECT_EQ(table.recordCount(), 1);
    EXPECT_EQ(table.LookupTrackID(hostile), id);
    EXPECT_EQ(table.record(id)->File, hostile);
}

}  // namespace

namespace {

class ChangesTest : public LibraryTableTest {};

TEST_F(ChangesTest, UncommittedChangesAreUndoneAndNestedOnesJoinTheOuter) {
    {
        // Inner batches opened while this one is alive share it.
        LibraryTable::Changes outer(table);
        add(u"/music/kept.mp3"_s, u"Kept"_s);
        {
            LibraryTable::Changes inner(table);
            add(u"/music/undone.mp3"_s, u"Undone"_s);
        }  // left without commit: only the inner row goes
        {
            LibraryTable::Changes inner(table);
            add(u"/music/joined.mp3"_s, u"Joined"_s);
            // Committing the inner batch hands its row to the outer one, which stores it at its
            // own commit.
            EXPECT_TRUE(inner.commit());
        }
        EXPECT_TRUE(outer.commit());
    }
    {
        // Left without commit, so its row is dropped.
        LibraryTable::Changes abandoned(table);
        add(u"/music/abandoned.mp3"_s, u"Abandoned"_s);
    }
    table.refresh();
    EXPECT_TRUE(table.LocateTrack(u"/music/kept.mp3"_s));
    EXPECT_TRUE(table.LocateTrack(u"/music/joined.mp3"_s));
    EXPECT_FALSE(table.LocateTrack(u"/music/undone.mp3"_s));
    EXPECT_FALSE(table.LocateTrack(u"/music/abandoned.mp3"_s));
    // Only kept and joined remain.
    EXPECT_EQ(table.recordCount(), 2);
}

TEST_F(ChangesTest, ABatchThatCannotStartSaysSoAndStoresNothing) {
    // Another program holds the write lock longer than the connection waits for it.
    sqlite3* other = nullptr;
    // A second, raw connection to the same file.
    ASSERT_EQ(sqlite3_open(path(u"DB.mdb"_s).toUtf8().constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once and keeps it until the ROLLBACK below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        LibraryTable::Changes changes(table);
        // The batch could not start, so committing reports failure.
        EXPECT_FALSE(changes.commit());
    }
    // The lock is released before the append below.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(readUtf8(path(u"Errors.txt"_s)).count(u"Не удалось начать изменение базы данных"_s), 1);
    add(u"/music/after.mp3"_s, u"After"_s);
    table.refresh();
    EXPECT_EQ(table.recordCount(), 1) << "the connection is usable afterwards";
}

// The real sqlite3 program holds the write lock in a transaction until it is told to commit.
TEST_F(LibraryTableTest, RotationsCountedWhileAnotherProgramHoldsTheDatabaseArriveWhenItLetsGo) {
    const qint64 id = add(u"/music/a.mp3"_s, u"A"_s);
    QProcess writer;
    // The sqlite3 shell reads statements from its standard input, so the transaction stays open
    // until COMMIT is written.
    writer.start(u"sqlite3"_s, {path(u"DB.mdb"_s)});
    ASSERT_TRUE(writer.waitForStarted());
    // The SELECT prints only after the UPDATE has run, so seeing its output shows that the lock is
    // taken.
    writer.write("BEGIN IMMEDIATE;\nUPDATE Files SET Artist = 'B';\nSELECT 'held';\n");
    ASSERT_TRUE(waitFor([&writer] { return writer.readAllStandardOutput().contains("held"); }, 10000));
    QStringList told;
    QObject::connect(&table, &LibraryTable::rotationsHeld, &table, [&told](const QString& text) { told << text; });

    for (int i = 0; i < 3; ++i)
        table.countRotation(id);
    EXPECT_EQ(table.heldRotations(), 3);
    ASSERT_EQ(told.size(), 1) << "told once, not at every count";
    EXPECT_TRUE(told[0].contains(u"база данных занята другой программой"_s)) << told[0].toStdString();
    EXPECT_EQ(readUtf8(path(u"Errors.txt"_s)).count(u"Не удалось записать счётчик ротаций"_s), 1);
    // None of the three counts has reached the row yet.
    EXPECT_EQ(table.record(id)->RCount, 0);

    // COMMIT releases the lock and .quit ends the shell.
    writer.write("COMMIT;\n.quit\n");
    writer.closeWriteChannel();
    ASSERT_TRUE(writer.waitForFinished(10000));
    // The held counts get written without any further countRotation call.
    ASSERT_TRUE(waitFor([this] { return table.heldRotations() == 0; }, 10000)) << "written without a new count";
    EXPECT_EQ(table.record(id)->RCount, 3);
    EXPECT_EQ(table.record(id)->Artist, u"B"_s) << "the other program's change stands beside ours";
    EXPECT_TRUE(readUtf8(path(u"Log.txt"_s)).contains(u"Счётчики ротаций, ожидавшие записи, сохранены"_s));
    // With the lock free a new count is written at once, 3 + 1 = 4, and no further notice is sent.
    table.countRotation(id);
    EXPECT_EQ(table.record(id)->RCount, 4);
    EXPECT_EQ(told.size(), 1);
}

}  // namespace
