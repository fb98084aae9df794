/*
 * Drives LibraryMaintenance's commands against the fixture's library table, its log and a
 * ScriptedPrompt that replays queued yes/no and text answers and records each message it shows as
 * "caption|text" in shown. A test adds rows with add() and selects one, because the single-row
 * commands act on the current row. It then queues answers, calls a command and checks the table,
 * the disk, the shown messages and the event lines read back from Log.txt. The sweeps (missing
 * files, path change) only visit rows the current filter shows. They take an optional callback
 * given (done, total), and they keep going only while it returns true.
 */
#include "library/library_maintenance.h"

#include <QFileInfo>

#include <gtest/gtest.h>
#include <unistd.h>

#include "library/filter_condition.h"
#include "library/library_search.h"
#include "library/missing_track.h"
#include "services/options.h"
#include "tests/support/library_fixture.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/scripted_prompt.h"

using namespace Qt::StringLiterals;

namespace {

// Members are built in declaration order, so options and prompt exist before maintenance, which
// takes them along with the fixture's table and log.
class LibraryMaintenanceTest : public LibraryFixture {
protected:
    // A library row; its file is made on disk when `onDisk`.
    qint64 add(const QString& file, const QString& title = {}, bool onDisk = true) {
        // The parent folder is made first because test paths such as locked/a.mp3 or x/... sit in
        // subfolders that do not exist yet.
        if (onDisk) {
            QDir().mkpath(QFileInfo(file).path());
            makeMp3(file);
        }
        TrackRecord r;
        r.File = file;
        r.Title = title;
        // A failed append gives id 0 instead of an empty optional.
        const qint64 id = table.appendRecord(r).value_or(0);
        // Refreshed after each append so that rowOf, recordCount and the commands see the new row.
        table.refresh();
        return id;
    }
    // The maintenance commands act on the current row, so a test picks its target by moving the
    // current row to the row holding id.
    void select(qint64 id) { table.setCurrentRow(table.rowOf(id)); }
    QString fileOf(qint64 id) const {
        const auto r = table.record(id);
        // A removed row reads as "<no row>", so an EXPECT_EQ against a path fails with a readable
        // value.
        return r ? r->File : u"<no row>"_s;
    }
    QString logText() const { return readUtf8(path(u"Log.txt"_s)); }
    // Keeps only log lines carrying the "Event (0) " marker and returns the trimmed text after it;
    // 10 is that marker's length, so "... Event (0) X" yields "X".
    QStringList events() const {
        QStringList lines;
        for (const QString& line : logText().split(u'\n'))
            if (const qsizetype at = line.indexOf(u"Event (0) "_s); at >= 0)
                lines << line.mid(at + 10).trimmed();
        return lines;
    }

    Options options;
    ScriptedPrompt prompt;
    LibraryMaintenance maintenance{table, log, prompt, options};
};

TEST_F(LibraryMaintenanceTest, RemovingARowAsksWhenTheOptionSaysSoAndLeavesTheFile) {
    const QString file = path(u"a.mp3"_s);
    const qint64 a = add(file);
    const qint64 b = add(path(u"b.mp3"_s));
    select(a);
    // Each question takes the next queued answer; this first call is answered No, which must leave
    // both rows in place.
    prompt.yesNoAnswers = {false};
    maintenance.removeCurrentRow();
    EXPECT_EQ(table.recordCount(), 2) << "No keeps the row";
    prompt.yesNoAnswers = {true};
    maintenance.removeCurrentRow();
    // Both calls showed the same confirmation, so shown holds two equal entries.
    EXPECT_EQ(prompt.shown, QStringList(2, u"Marvolin|Вы действительно хотите удалить файл из базы данных?"_s));
    EXPECT_FALSE(table.record(a));
    EXPECT_TRUE(QFileInfo::exists(file)) << "the file on disk is not touched";

    // With this option off the row is removed straight away, so no answer is queued and shown
    // stays at the two earlier questions.
    options.setFlag(Opt::chNotifyDeleteFileFromDB, false);
    select(b);
    maintenance.removeCurrentRow();
    EXPECT_EQ(table.recordCount(), 0) << "without the option no question is asked";
    EXPECT_EQ(prompt.shown.size(), 2);
}

TEST_F(LibraryMaintenanceTest, DeletingFromDiskTakesTheFileAndTheRow) {
    const QString file = path(u"gone.mp3"_s);
    const qint64 id = add(file);
    select(id);
    // No to the confirmation must leave the file on disk; the second call repeats the question and
    // is answered Yes.
    prompt.yesNoAnswers = {false};
    maintenance.deleteCurrentFile();
    EXPECT_TRUE(QFileInfo::exists(file));
    prompt.yesNoAnswers = {true};
    maintenance.deleteCurrentFile();
    EXPECT_EQ(prompt.shown, QStringList(2, u"Подтверждение|Вы действительно хотите удалить файл с диска?"_s));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(table.record(id)) << "no row is left pointing at nothing";
    // Besides removing the file and the row, the disk deletion is logged as an event naming the
    // full path.
    EXPECT_TRUE(events().contains(u"Файл \""_s + file + u"\" удален с диска"_s));
}

TEST_F(LibraryMaintenanceTest, AFileThatCannotBeDeletedKeepsItsRowAndSaysSo) {
    // Each case makes the deletion fail a different way; needsNonRoot marks the case that relies
    // on folder permissions.
    const struct {
        const char* name;
        QString file;
        bool needsNonRoot;
    } cases[] = {
        {"read-only folder", path(u"locked/a.mp3"_s), true},
        {"a folder in the file's place", path(u"folder.mp3/inside.mp3"_s), false},
    };
    for (const auto& c : cases) {
        if (c.needsNonRoot && geteuid() == 0)
            continue;  // root deletes from read-only folders
        // Makes the real file and a row for it; in the second case this also creates the directory
        // folder.mp3 holding inside.mp3.
        add(c.file);
        // The row under test points at the file itself in the read-only case, and at the directory
        // folder.mp3 in the other, so the command is asked to delete a folder.
        const QString target = c.needsNonRoot ? c.file : QFileInfo(c.file).path();
        // Added without touching the disk; in the first case this is a second row with the same
        // path as the one made just above.
        const qint64 id = add(target, {}, false);
        // Write permission is taken from the folder holding c.file: in the first case that blocks
        // removing a.mp3 from it, in the second that folder is the target itself.
        QFile::setPermissions(QFileInfo(c.file).path(), QFile::ReadOwner | QFile::ExeOwner);
        select(id);
        // Cleared so that shown[1] below is this case's second message.
        prompt.shown.clear();
        prompt.yesNoAnswers = {true};
        maintenance.deleteCurrentFile();
        // Write permission is given back before the checks, so the fixture can still change and
        // remove the folder afterwards.
        QFile::setPermissions(QFileInfo(c.file).path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_TRUE(QFileInfo::exists(target)) << c.name;
        EXPECT_TRUE(table.record(id)) << c.name;
        // Two messages: the confirmation, answered Yes, then the failure notice; asserted so that
        // shown[1] exists.
        ASSERT_EQ(prompt.shown.size(), 2) << c.name;
        // Only the start is compared because the reason after the newline comes from the failed
        // deletion and varies with its cause.
        EXPECT_TRUE(prompt.shown[1].startsWith(u"Marvolin|Не удалось удалить файл \""_s + target + u"\":\n"_s))
            << c.name << ": " << prompt.shown[1].toStdString();
    }
}

TEST_F(LibraryMaintenanceTest, DeletingAFileAlreadyGoneAsksTheMissingFileQuestion) {
    const QString file = path(u"vanished.mp3"_s);
    const qint64 id = add(file, {}, false);
    select(id);
    // Two Yes answers: one for the delete confirmation and one for the question about the file
    // that is not on disk.
    prompt.yesNoAnswers = {true, true};
    maintenance.deleteCurrentFile();
    EXPECT_EQ(prompt.shown.last(), u"Предупреждение|Файл \""_s + file + u"\" не найден. Удалить его из базы данных?"_s);
    EXPECT_FALSE(table.record(id));
}

TEST_F(LibraryMaintenanceTest, TheMissingFileQuestionRemovesTheRowOnlyOnYes) {
    QString status;
    // Keeps only the latest status text the table emits.
    QObject::connect(&table, &LibraryTable::statusChanged, &table, [&](const QString& s) { status = s; });
    const QString file = path(u"missing.mp3"_s);
    const qint64 id = add(file, {}, false);
    add(path(u"other.mp3"_s));
    // ConfirmRemoveMissingTrack is called directly with the path; the first call is answered No,
    // the second Yes.
    prompt.yesNoAnswers = {false, true};
    EXPECT_FALSE(ConfirmRemoveMissingTrack(table, prompt, file));
    EXPECT_TRUE(table.record(id));
    EXPECT_TRUE(ConfirmRemoveMissingTrack(table, prompt, file));
    EXPECT_FALSE(table.record(id));
    EXPECT_EQ(table.recordCount(), 1);
    // The status reports the one remaining row, other.mp3.
    EXPECT_EQ(status, u"Файлов: 1"_s);
}

TEST_F(LibraryMaintenanceTest, RenamingChecksTheNameAndMovesTheRowOnlyWithTheFile) {
    const QString file = path(u"Old Name.mp3"_s);
    const qint64 id = add(file);
    add(path(u"Taken.mp3"_s));
    select(id);
    // The complaint repeats the rejected name and separates its two lines with \r\n.
    const auto invalid =
        u"Marvolin|Имя файла \"a:b.mp3\" некорректно!\r\n"_s
        u"Нельзя использовать символы \"\\ / : * . ? \" < > |\" в имени файла."_s;
    // The cases run in order against one file, so every case before the last must leave the
    // original name in place; nullopt stands for cancelling the input box.
    const struct {
        std::optional<QString> answer;
        QString shownAfter;  // empty: only the input box
        QString fileAfter;
    } cases[] = {
        {std::nullopt, {}, file},
        {u""_s, u"Marvolin|Введите корректно новое имя файла"_s, file},
        {u"a:b.mp3"_s, invalid, file},
        {u"Taken.mp3"_s, {}, file},  // the disk refuses: the row stays, without a word
        {u"New.Name.mp3"_s, {}, path(u"New.Name.mp3"_s)},
    };
    for (const auto& c : cases) {
        prompt.shown.clear();
        // One text answer per call, taken by the input box.
        prompt.textAnswers = {c.answer};
        maintenance.renameCurrentFile();
        // value() gives an empty string past the end, so a missing message compares as empty
        // instead of failing on the index.
        EXPECT_EQ(prompt.shown.value(0), u"Переименовывание файла|Введите новое имя:"_s);
        EXPECT_EQ(prompt.shown.value(1), c.shownAfter) << c.answer.value_or(u"<cancel>"_s).toStdString();
        EXPECT_EQ(fileOf(id), c.fileAfter) << c.answer.value_or(u"<cancel>"_s).toStdString();
        // The file is wherever the row says: under the old name until the last case, then as
        // New.Name.mp3, a name with several dots that is accepted.
        EXPECT_TRUE(QFileInfo::exists(c.fileAfter));
    }
    EXPECT_FALSE(QFileInfo::exists(file));
    // Each of these nine characters makes a name invalid on its own.
    for (const char* name : {"a\\b", "a/b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b"})
        EXPECT_FALSE(IsValidFileName(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(IsValidFileName(u"a.b c-d_e.mp3"_s));
}

TEST_F(LibraryMaintenanceTest, ChangingPathsMatchesByExactCaseAndReplacesEveryCase) {
    const qint64 a = add(u"/Music/Rock/a.mp3"_s, {}, false);
    const qint64 b = add(u"/music/rock/b.mp3"_s, {}, false);
    const qint64 c = add(u"/Music/Rock/music/rock/c.mp3"_s, {}, false);
    // ChangeFilePaths asks for the old path first, then the new one.
    select(a);
    prompt.textAnswers = {u"/Music/Rock"_s, u"/srv/rock"_s};
    maintenance.ChangeFilePaths();
    EXPECT_EQ(fileOf(a), u"/srv/rock/a.mp3"_s);
    EXPECT_EQ(fileOf(b), u"/music/rock/b.mp3"_s) << "found only by exact case";
    // Trace: c matched on "/Music/Rock", then both "/Music/Rock" and "/music/rock" in it became
    // "/srv/rock", giving "/srv/rock/srv/rock/c.mp3".
    EXPECT_EQ(fileOf(c), u"/srv/rock/srv/rock/c.mp3"_s) << "once found, every case is replaced";
    EXPECT_EQ(prompt.shown, QStringList({u"Изменение пути к файлам|Введите старый путь:"_s,
                                         u"Изменение пути к файлам|Введите новый путь:"_s,
                                         u"Marvolin|Массовое изменение пути файлов завершено"_s}));
    // From the start-of-batch event on there is one line per changed row; b, left unchanged, has
    // none.
    EXPECT_EQ(events().mid(events().indexOf(u"Массовое изменение пути файлов"_s)),
              QStringList({u"Массовое изменение пути файлов"_s,
                           u"Путь файла \"/Music/Rock/a.mp3\" изменен на \"/srv/rock/a.mp3\""_s,
                           u"Путь файла \"/Music/Rock/music/rock/c.mp3\" изменен на \"/srv/rock/srv/rock/c.mp3\""_s}));
}

TEST_F(LibraryMaintenanceTest, ChangingPathsEndsOnACancelledOrEmptyAnswer) {
    const qint64 a = add(u"/m/a.mp3"_s, {}, false);
    select(a);
    // complaint marks an answer that is given but empty, which adds one complaint message after
    // the questions; a cancel ends with no further message.
    const struct {
        std::deque<std::optional<QString>> answers;
        bool complaint;
    } cases[] = {
        {{std::nullopt}, false},
        {{u""_s}, true},
        {{u"/m"_s, std::nullopt}, false},
        {{u"/m"_s, u""_s}, true},
    };
    for (const auto& c : cases) {
        prompt.shown.clear();
        prompt.textAnswers = c.answers;
        maintenance.ChangeFilePaths();
        EXPECT_EQ(prompt.shown.last() == u"Marvolin|Путь к файлам введен некорректно"_s, c.complaint);
        // Trace: {"/m", ""} shows both questions plus the complaint, 3 messages; {nullopt} shows
        // only the first question, 1 message.
        EXPECT_EQ(prompt.shown.size(), qsizetype(c.answers.size() + (c.complaint ? 1 : 0)));
        EXPECT_EQ(fileOf(a), u"/m/a.mp3"_s);
    }
    EXPECT_EQ(events().count(u"Массовое изменение пути файлов"_s), 4) << "logged before anything is asked";
}

TEST_F(LibraryMaintenanceTest, SweepsVisitOnlyTheRowsUnderTheFilter) {
    // The rows shown and hidden have no file on disk; the row there gets a real file.
    const qint64 shown = add(path(u"x/Кино - Звезда.mp3"_s), u"Звезда"_s, false);
    const qint64 hidden = add(path(u"x/ДДТ - Осень.mp3"_s), u"Осень"_s, false);
    const qint64 there = add(path(u"x/Кино - Группа крови.mp3"_s), u"Группа крови"_s);
    LibrarySearch search(table);
    search.quickSearch(u"Звезда"_s);
    // The quick search leaves only the row whose title matches visible.
    ASSERT_EQ(table.recordCount(), 1);
    maintenance.DeleteMissingFiles();
    EXPECT_FALSE(table.record(shown));
    EXPECT_TRUE(table.record(hidden)) << "a row the search does not show stays";
    // The sweep asks nothing before removing rows, so the completion notice is its only message.
    EXPECT_EQ(prompt.shown, QStringList{u"Marvolin|Удаление несуществующих файлов завершено"_s});

    // An empty search shows every row again.
    search.quickSearch(QString());
    prompt.shown.clear();
    maintenance.DeleteMissingFiles();
    EXPECT_FALSE(table.record(hidden));
    EXPECT_TRUE(table.record(there)) << "a file that exists keeps its row";
    const QStringList lines = events();
    // Each sweep logs its own start event, followed by one line per row it removed.
    EXPECT_EQ(lines.mid(lines.indexOf(u"Удаление несуществующих файлов"_s)),
              QStringList({u"Удаление несуществующих файлов"_s,
                           u"Файл \""_s + path(u"x/Кино - Звезда.mp3"_s) + u"\" удален из базы данных"_s,
                           u"Удаление несуществующих файлов"_s,
                           u"Файл \""_s + path(u"x/ДДТ - Осень.mp3"_s) + u"\" удален из базы данных"_s}));

    search.quickSearch(u"Группа"_s);
    // The path change runs under the new search too, with x as the old folder and y as the new
    // one.
    prompt.textAnswers = {path(u"x"_s), path(u"y"_s)};
    maintenance.ChangeFilePaths();
    EXPECT_EQ(fileOf(there), path(u"y/Кино - Группа крови.mp3"_s));
}

TEST_F(LibraryMaintenanceTest, AStoppedSweepKeepsWhatItDidAndSaysWhereItStopped) {
    // The 1200 appends share one batch, so they are stored together at commit.
    LibraryTable::Changes changes(table);
    std::vector<qint64> ids;
    for (int i = 0; i < 1200; ++i) {
        TrackRecord r;
        r.File = u"/old/"_s + QString::number(i) + u".mp3"_s;
        ids.push_back(table.appendRecord(r).value_or(0));
    }
    changes.commit();
    table.refresh();
    select(ids.front());
    QList<int> reported;
    prompt.textAnswers = {u"/old"_s, u"/new"_s};
    // The callback is given the rows done and the total; returning false stops the sweep.
    maintenance.ChangeFilePaths([&](int done, int total) {
        EXPECT_EQ(total, 1200);
        reported << done;
        return done < 512;
    });
    // It was called at 0 and again at 512, where done < 512 is false; so rows 0 to 511 were stored
    // and 512 onward kept their old paths.
    EXPECT_EQ(reported, QList<int>({0, 512}));
    EXPECT_EQ(fileOf(ids[511]), u"/new/511.mp3"_s);
    EXPECT_EQ(fileOf(ids[512]), u"/old/512.mp3"_s);
    // A stopped sweep shows no completion notice.
    EXPECT_FALSE(prompt.shown.last().contains(u"завершено"_s));
    EXPECT_EQ(events().last(), u"Массовое изменение пути файлов прервано: обработано 512 из 1200 файлов"_s);
    EXPECT_EQ(events().filter(u"Путь файла"_s).size(), 512) << "only what was stored is logged";
}

TEST_F(LibraryMaintenanceTest, WorkDoneWhileASweepWaitsForEventsJoinsItsTransaction) {
    const qint64 gone = add(path(u"gone.mp3"_s), {}, false);
    std::optional<qint64> imported;
    // The callback runs while the sweep is under way, so the work done in it happens inside the
    // sweep's batch.
    maintenance.DeleteMissingFiles([&](int done, int) {
        if (done == 0) {
            // What an import slice or the menu might do while the progress dialog handles events.
            LibraryTable::Changes changes(table);
            TrackRecord r;
            r.File = path(u"imported.mp3"_s);
            imported = table.appendRecord(r);
            changes.commit();
            // The library is reopened mid-sweep, yet the sweep is expected to finish with its
            // completion notice and to keep the imported row.
            table.OpenLibrary();
        }
        return true;
    });
    EXPECT_EQ(prompt.shown, QStringList{u"Marvolin|Удаление несуществующих файлов завершено"_s});
    EXPECT_FALSE(table.record(gone));
    ASSERT_TRUE(imported);
    EXPECT_TRUE(table.record(*imported)) << "stored with the sweep";
}

TEST_F(LibraryMaintenanceTest, FileNameCaptionsGoIntoTheRowAndTheTag) {
    const QString file = path(u"Кино - Звезда.mp3"_s);
    const qint64 id = add(file);
    select(id);
    // The caption goes into the row's Artist and into the TPE2 frame of the file's tag.
    maintenance.replaceField(LibraryField::Artist, u"Кино"_s);
    EXPECT_EQ(table.record(id)->Artist, u"Кино"_s);
    EXPECT_EQ(frameValues(file, "TPE2"), QStringList{u"Кино"_s});
    maintenance.replaceField(LibraryField::Album, u"Кино"_s);
    EXPECT_EQ(table.record(id)->Album, QString()) << "only Artist and Title take a caption";

    // The caption is split at the hyphen and the spaces around it are kept: "ДДТ - Осень" gives
    // artist "ДДТ " and title " Осень".
    maintenance.splitIntoArtistAndTitle(LibraryField::Title, u"ДДТ - Осень"_s);
    EXPECT_EQ(table.record(id)->Artist, u"ДДТ "_s);
    EXPECT_EQ(table.record(id)->Title, u" Осень"_s);
    EXPECT_EQ(frameValues(file, "TIT2"), QStringList{u" Осень"_s});
    EXPECT_EQ(frameValues(file, "TPE2"), QStringList{u"Кино"_s}) << "the tag follows the selected column only";

    // With Year selected and no hyphen in "File", the title takes the whole caption and the file's
    // tag is not rewritten.
    maintenance.splitIntoArtistAndTitle(LibraryField::Year, u"File"_s);
    EXPECT_EQ(table.record(id)->Artist, u"ДДТ "_s) << "no separator: the artist stays";
    EXPECT_EQ(table.record(id)->Title, u"File"_s);
    EXPECT_EQ(frameValues(file, "TIT2"), QStringList{u" Осень"_s});
}

}  // namespace
