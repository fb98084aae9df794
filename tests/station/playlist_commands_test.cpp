/*
 * Tests how PlaylistCommands moves library rows onto the on-air list, edits the list without
 * losing the entry on air or the selection, searches it, and saves and loads lists, including M3U,
 * M3U8 and PLS. The fixture's track() writes a file and its library row, and select() makes that
 * row the table's current one. fill() does both for each name and then adds the row through
 * addCurrentRecord. titles() renders the list as space-separated titles for compact checks.
 * ScriptedPrompt records every message shown and answers yes/no questions from its queued answers.
 */
#include "station/playlist_commands.h"

#include <QDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

#include "library/library_import.h"
#include "library/library_search.h"
#include "services/options.h"
#include "station/foreign_playlist.h"
#include "station/on_air_list.h"
#include "tests/support/library_fixture.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/scripted_prompt.h"

using namespace Qt::StringLiterals;

namespace {

class PlaylistCommandsTest : public LibraryFixture {
protected:
    // A library row for a file that exists; its title is `name`.
    qint64 track(const QString& name, int duration = 60, const QString& artist = u"Artist"_s) {
        // The file is named after its title, so titles() and the file path match.
        const QString file = path(name + u".mp3"_s);
        writeBytes(file, "audio");
        TrackRecord r;
        r.File = file;
        r.Artist = artist;
        r.Title = name;
        r.Duration = duration;
        // A failed append leaves id 0.
        const qint64 id = table.appendRecord(r).value_or(0);
        // Refresh so rowOf can find the new row.
        table.refresh();
        return id;
    }
    void select(qint64 id) { table.setCurrentRow(table.rowOf(id)); }
    // The list as its titles, "A B C".
    QString titles() const {
        QStringList t;
        for (const auto& e : list.entries())
            t << e.title;
        return t.join(u' ');
    }
    void fill(const QStringList& names) {
        for (const QString& name : names) {
            select(track(name));
            commands.addCurrentRecord();
        }
    }
    QString status;

    OnAirList list;
    Options options;
    ScriptedPrompt prompt;
    PlaylistCommands commands{list, table, log, prompt, options};
};

TEST_F(PlaylistCommandsTest, AddingTakesTheLibraryRowAndKeepsTheTotal) {
    // Each status change is captured as "airtime / count".
    QObject::connect(&list, &OnAirList::statusChanged, &list,
                     [this](const QString& a, const QString& c) { status = a + u" / "_s + c; });
    select(track(u"Long"_s, 3725));
    commands.addCurrentRecord();
    ASSERT_EQ(list.count(), 1);
    // 3725 seconds is 62 minutes 5 seconds; minutes are not rolled into hours.
    EXPECT_EQ(list.at(0).durationText, u"62:05"_s);
    EXPECT_EQ(list.at(0).durationSeconds, u"3725"_s);
    EXPECT_EQ(status, u"Продолжительность эфира: 62:05 / Треков: 1"_s);
    EXPECT_TRUE(
        readUtf8(path(u"Log.txt"_s)).contains(u"Event (0) Файл \""_s + path(u"Long.mp3"_s) + u"\" добавлен в эфир"_s));

    QFile::remove(path(u"Long.mp3"_s));
    // The missing-file question is answered No, so the row stays and nothing is added.
    prompt.yesNoAnswers = {false};
    commands.addCurrentRecord();
    EXPECT_EQ(list.count(), 1) << "a missing file is not put on air";
    // The total stays 62:05 because the extra duration adds nothing.
    list.append({{u"/x.mp3"_s, u""_s, u""_s, u""_s, u"not a number"_s}});
    EXPECT_EQ(list.TotalAirtime(), u"62:05"_s) << "a duration that is no number counts as 0";
}

TEST_F(PlaylistCommandsTest, AMissingFileAsksWhetherItsRowGoesAndIsNeverPutOnAir) {
    // Option 1 makes a double-click put the row on air rather than preview it.
    options.setInteger(Opt::cbFileListDBActionDblClick, 1);
    const struct {
        const char* way;
        std::function<void(qint64)> put;
    } ways[] = {
        {"add", [this](qint64) { commands.addCurrentRecord(); }},
        {"insert", [this](qint64) { commands.insertCurrentRecord(); }},
        {"add all", [this](qint64) { commands.addAllToAir(); }},
        {"drop", [this](qint64 id) { commands.dropLibraryRows({id}, 0); }},
        {"double-click", [this](qint64) { commands.libraryRowActivated(); }},
    };
    fill({u"A"_s, u"B"_s});
    // With B selected, the insert way would place its row before B.
    list.setSelected(1);
    for (const auto& way : ways) {
        // Each way is tried once with No and once with Yes.
        for (const bool yes : {false, true}) {
            const qint64 id = track(u"Gone"_s);
            QFile::remove(path(u"Gone.mp3"_s));
            // Only the missing row is left under the filter, so add-all visits nothing else.
            LibrarySearch(table).quickSearch(u"Gone"_s);
            select(id);
            prompt.shown.clear();
            prompt.yesNoAnswers = {yes};
            way.put(id);
            EXPECT_EQ(prompt.shown, QStringList{u"Предупреждение|Файл \""_s + path(u"Gone.mp3"_s) +
                                                u"\" не найден. Удалить его из базы данных?"_s})
                << way.way;
            EXPECT_EQ(titles(), u"A B"_s) << way.way << ": nothing goes on air";
            EXPECT_EQ(table.record(id).has_value(), !yes)
                << way.way << (yes ? ": Yes removes the row" : ": No keeps it");
            // Clears the row for the next round; after a Yes it is already gone.
            table.deleteRecord(id);
            LibrarySearch(table).quickSearch(QString());
        }
    }
}

TEST_F(PlaylistCommandsTest, InsertGoesBeforeTheSelectionAndKeepsTheEntryOnAir) {
    fill({u"A"_s});
    list.setSelected(0);
    select(track(u"B"_s));
    commands.insertCurrentRecord();
    EXPECT_EQ(titles(), u"A B"_s) << "with fewer than two entries it appends";

    // Now an insert before A moves both the selection and the entry on air down by one.
    list.setCurrentIndex(1);  // B on air
    list.setSelected(0);
    select(track(u"C"_s));
    commands.insertCurrentRecord();
    EXPECT_EQ(titles(), u"C A B"_s);
    EXPECT_EQ(list.selected(), 1) << "the selection stays with A";
    EXPECT_EQ(list.currentIndex(), 2) << "B stays on air";
}

TEST_F(PlaylistCommandsTest, RemovingFollowsTheEntryOnAir) {
    const struct {
        int removed;
        int onAirAfter;
    } cases[] = {{0, 1}, {2, 2}, {3, 2}};
    for (const auto& c : cases) {
        list.clear();
        fill({u"A"_s, u"B"_s, u"C"_s, u"D"_s});
        list.setCurrentIndex(2);
        list.setSelected(c.removed);
        commands.removeSelected();
        EXPECT_EQ(list.currentIndex(), c.onAirAfter) << c.removed;
        EXPECT_EQ(list.count(), 3);
    }
    list.clear();
    fill({u"A"_s, u"A"_s});
    list.setSelected(1);
    commands.removeSelected();
    EXPECT_EQ(list.count(), 1) << "the first entry of that file goes";
}

TEST_F(PlaylistCommandsTest, DraggingPutsTheEntryWhereItIsDropped) {
    const struct {
        int from;
        int to;
        const char* result;
        int onAir;  // C was on air at index 2
    } cases[] = {{4, 1, "A E B C D", 3}, {1, 3, "A C D B E", 1}, {2, 0, "C A B D E", 0}, {2, 2, "A B C D E", 2}};
    for (const auto& c : cases) {
        list.clear();
        fill({u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s});
        list.setCurrentIndex(2);
        commands.dragEntry(c.from, c.to);
        EXPECT_EQ(titles(), QLatin1String(c.result)) << c.from << "->" << c.to;
        EXPECT_EQ(list.currentIndex(), c.onAir) << c.from << "->" << c.to;
    }
}

TEST_F(PlaylistCommandsTest, MoveAfterCurrentPutsTheEntryRightAfterTheOneOnAir) {
    const struct {
        int selected;
        int onAir;
        const char* result;
    } cases[] = {{0, 2, "B C A D"}, {3, 1, "A B D C"}, {1, 3, "A C D B"}};
    for (const auto& c : cases) {
        list.clear();
        fill({u"A"_s, u"B"_s, u"C"_s, u"D"_s});
        list.setCurrentIndex(c.onAir);
        list.setSelected(c.selected);
        commands.moveAfterCurrent();
        EXPECT_EQ(titles(), QLatin1String(c.result)) << c.selected;
    }
}

TEST_F(PlaylistCommandsTest, ShuffleMovesEveryEntryButTheOneOnAirInRemovePreviousMode) {
    fill({u"A"_s, u"B"_s});
    bool twoChanged = false;
    // Seeds are tried until one swaps the two entries, so the check does not hang on a single
    // seed.
    for (unsigned seed = 0; seed < 20 && !twoChanged; ++seed) {
        commands.seedShuffle(seed);
        commands.shuffle();
        twoChanged = titles() == u"B A"_s;
    }
    EXPECT_TRUE(twoChanged) << "two entries can change places";

    list.clear();
    // The "|" in a title checks that shuffling keeps an entry's fields intact.
    fill({u"A"_s, u"B|x"_s, u"C"_s, u"D"_s, u"E"_s});
    // In remove-previous mode entry 0 is the one on air and must stay first.
    options.setFlag(Opt::rbPlayModeRemovePrev, true);
    QSet<QString> lasts;
    for (unsigned seed = 0; seed < 30; ++seed) {
        commands.seedShuffle(seed);
        commands.shuffle();
        EXPECT_TRUE(titles().startsWith(u"A "_s));
        QStringList sorted = titles().split(u' ');
        sorted.sort();
        EXPECT_EQ(sorted.join(u' '), u"A B|x C D E"_s) << "the same entries, fields intact";
        lasts.insert(list.at(4).title);
    }
    EXPECT_GT(lasts.size(), 1) << "the last entry moves too";
}

TEST_F(PlaylistCommandsTest, SearchAndSearchNext) {
    fill({u"Осень"_s, u"Весна"_s, u"осенний блюз"_s, u"Зима"_s});
    // The search ignores case and matches anywhere in the title, starting from the top.
    commands.search(u"ОСЕН"_s);
    EXPECT_EQ(list.selected(), 0);
    commands.searchNext(u"осен"_s);
    EXPECT_EQ(list.selected(), 2);
    commands.searchNext(u"осен"_s);
    EXPECT_EQ(list.selected(), 0) << "from the second-to-last entry the scan starts at the top";
    commands.setSearchColumn(PlaylistCommands::SearchColumn::Artist);
    // A search in the artist column that finds nothing leaves the selection where it was.
    commands.search(u"нет такого"_s);
    EXPECT_EQ(list.selected(), 0);
}

TEST_F(PlaylistCommandsTest, ClearAsksFirst) {
    fill({u"A"_s, u"B"_s});
    list.setCurrentIndex(1);
    // The first clear gets No and keeps the list; the second gets Yes and empties it.
    prompt.yesNoAnswers = {false, true};
    commands.clear();
    EXPECT_EQ(list.count(), 2);
    commands.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.TotalAirtime(), u"0:00"_s);
    // Clearing leaves the current index at 1 even with no entries.
    EXPECT_EQ(list.currentIndex(), 1);
    EXPECT_EQ(prompt.shown.last(), u"Marvolin|Вы действительно хотите очистить плейлист?"_s);
}

TEST_F(PlaylistCommandsTest, TagDataAndFindInLibrary) {
    const qint64 id = track(u"Old"_s);
    select(id);
    commands.addCurrentRecord();
    // updateTagData reads the library again, copying even an empty artist over the old one.
    table.updateFields(id, {{LibraryField::Title, u"New"_s}, {LibraryField::Artist, u""_s}});
    list.setSelected(0);
    commands.updateTagData();
    EXPECT_EQ(list.at(0).title, u"New"_s);
    EXPECT_EQ(list.at(0).artist, u""_s);

    // This file has no library row, so findInLibrary can only report it.
    list.append({{path(u"elsewhere.mp3"_s), u""_s, u""_s, u"0:00"_s, u"0"_s}});
    list.setSelected(1);
    commands.findInLibrary();
    EXPECT_EQ(prompt.shown, QStringList{u"Marvolin|Трек в базе данных не найден!"_s});
}

TEST_F(PlaylistCommandsTest, AddAllFollowsTheLibraryOrder) {
    // 700 rows with durations 0 to 699 seconds, sorted by duration with the longest first.
    for (int i = 0; i < 700; ++i)
        track(u"T"_s + QString::number(i), i);
    table.setSort(LibrarySort{LibraryField::Duration, true});
    commands.addAllToAir();
    ASSERT_EQ(list.count(), 700);
    EXPECT_EQ(list.at(0).title, u"T699"_s);
    EXPECT_EQ(list.at(699).title, u"T0"_s);
    // 0 + 1 + … + 699 = 699 × 700 / 2 = 244650 seconds.
    EXPECT_EQ(list.totalSeconds(), 699 * 700 / 2);
}

TEST_F(PlaylistCommandsTest, PlaylistFilesAppendAndSetTheIndex) {
    fill({u"A"_s, u"B"_s, u"C"_s});
    list.setCurrentIndex(1);
    // The on-air index 1 is saved, and loading restores it even after the index was moved to 0.
    ASSERT_TRUE(commands.SavePlaylist(path(u"x.mvpl"_s)));
    list.setCurrentIndex(0);
    commands.LoadPlaylist(path(u"x.mvpl"_s));
    EXPECT_EQ(titles(), u"A B C A B C"_s) << "loading adds to the list";
    EXPECT_EQ(list.currentIndex(), 1);
}

TEST_F(PlaylistCommandsTest, ANameTheFileCannotHoldIsLoggedAndAFailedSaveSaysWhy) {
    // A title with "|" and a newline gives a file name that the list format cannot hold; the log
    // shows it with the newline written as \n.
    fill({u"a|b\nc"_s});
    ASSERT_TRUE(commands.SavePlaylist(path(u"x.mvpl"_s)));
    EXPECT_TRUE(readUtf8(path(u"Log.txt"_s)).contains(u"x.mvpl: "_s + path(u"a|b\\nc.mp3"_s) + u"\r\n"_s));
    // The folder does not exist, so the save fails and Errors.txt says why.
    EXPECT_FALSE(commands.SavePlaylist(path(u"missing/x.mvpl"_s)));
    EXPECT_TRUE(readUtf8(path(u"Errors.txt"_s)).contains(u"Не удалось сохранить плейлист в файл "_s));
}

}  // namespace

namespace {

TEST_F(PlaylistCommandsTest, DoubleClickAndPreviewCommandsAskForTheRightFile) {
    QStringList previewed;
    QObject::connect(&commands, &PlaylistCommands::previewRequested, &commands,
                     [&previewed](const QString& file) { previewed << file; });
    select(track(u"Row"_s));
    const struct {
        int option;
        int onAir;  // entries after the double-click
        QStringList previewed;
    } cases[] = {{0, 0, {path(u"Row.mp3"_s)}}, {1, 1, {}}};
    for (const auto& c : cases) {
        list.clear();
        previewed.clear();
        options.setInteger(Opt::cbFileListDBActionDblClick, c.option);
        commands.libraryRowActivated();
        EXPECT_EQ(list.count(), c.onAir) << c.option;
        EXPECT_EQ(previewed, c.previewed) << c.option;
    }

    previewed.clear();
    commands.previewSelectedEntry();
    EXPECT_TRUE(previewed.isEmpty()) << "nothing without a selected entry";
    // The loop's last case left one entry on the list, so selecting it gives preview a file.
    list.setSelected(0);
    commands.previewSelectedEntry();
    EXPECT_EQ(previewed, QStringList{path(u"Row.mp3"_s)});
}

// Lists of other players: what goes out comes back, names are relative to the list's folder, and the files the
// library lacks are added to it.
TEST_F(PlaylistCommandsTest, M3uM3u8AndPlsRoundTrips) {
    // A subfolder with a Cyrillic name checks relative names beyond ASCII.
    QDir(dir.path()).mkpath(u"Музыка"_s);
    fill({u"Музыка/Группа крови"_s, u"Осень"_s});
    const struct {
        QString name;
        QStringList lines;
    } cases[] = {
        {u"Списки/эфир.m3u8"_s,
         {u"#EXTM3U"_s, u"#EXTINF:60,Artist - Музыка/Группа крови"_s, path(u"Музыка/Группа крови.mp3"_s)}},
        {u"эфир.m3u"_s, {u"#EXTINF:60,Artist - Осень"_s, u"Осень.mp3"_s, u"Музыка/Группа крови.mp3"_s}},
        {u"эфир.pls"_s,
         {u"[playlist]"_s, u"File1=Музыка/Группа крови.mp3"_s, u"Title1=Artist - Музыка/Группа крови"_s,
          u"Length1=60"_s, u"NumberOfEntries=2"_s, u"Version=2"_s}},
    };
    QDir(dir.path()).mkpath(u"Списки"_s);
    // Each round trip must give back exactly these entries.
    const auto saved = list.entries();
    for (const auto& c : cases) {
        ASSERT_TRUE(commands.SavePlaylist(path(c.name))) << c.name.toStdString();
        const QString text = readUtf8(path(c.name));
        for (const QString& line : c.lines)
            EXPECT_TRUE(text.contains(line + u"\r\n"_s)) << text.toStdString();
        // The parser alone, without the library, must already rebuild the entries.
        const auto read = loadForeignPlaylist(path(c.name));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->entries, saved) << "what the list itself tells: " << c.name.toStdString();
        list.clear();
        commands.LoadPlaylist(path(c.name));
        EXPECT_EQ(list.entries(), saved) << c.name.toStdString();
    }
    EXPECT_TRUE(prompt.shown.isEmpty());
}

TEST_F(PlaylistCommandsTest, AForeignListAddsUnknownFilesAndReportsMissingOnesOnce) {
    // Unknown files that the list names are imported through this connection.
    LibraryImport import(table, [] { return TagTextCleaner{}; });
    QObject::connect(&commands, &PlaylistCommands::addToLibrary,
                     [&import](const QString& file) { import.AddFileToLibrary(file); });
    makeMp3(path(u"Новая.mp3"_s));
    const qint64 known = track(u"Известная"_s, 200, u"Кино"_s);
    // The list names a new file, a missing relative name, a known track as a file URL, a stream
    // URL and a missing file in a subfolder.
    writeBytes(path(u"list.m3u"_s), QString(u"#EXTM3U\r\n#EXTINF:123,Чайф - Новая\r\nНовая.mp3\r\nнет1.mp3\r\n"_s
                                            u"#EXTINF:5,Кто-то - Что-то\r\n"_s +
                                            QUrl::fromLocalFile(path(u"Известная.mp3"_s)).toString() +
                                            u"\r\nhttp://radio.example/stream\r\nпапка/нет2.mp3\r\n"_s)
                                        .toUtf8());
    const int rows = table.recordCount();
    commands.LoadPlaylist(path(u"list.m3u"_s));
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.at(0).file, path(u"Новая.mp3"_s));
    // The known track's entry comes from its library row, not from the list's "Кто-то - Что-то"
    // line and 5 seconds.
    EXPECT_EQ(list.at(1), entryFromRecord(*table.record(known))) << "a known file comes from the library";
    EXPECT_EQ(table.recordCount(), rows + 1) << "the new file went into the library";
    EXPECT_TRUE(table.LookupTrackID(path(u"Новая.mp3"_s)).has_value());
    // All three missing names are gathered into a single message.
    ASSERT_EQ(prompt.shown.size(), 1) << "one message for every missing name";
    for (const QString& missing : {u"нет1.mp3"_s, u"http://radio.example/stream"_s, u"папка/нет2.mp3"_s})
        EXPECT_TRUE(prompt.shown.front().contains(missing)) << missing.toStdString();
}

TEST_F(PlaylistCommandsTest, AListFileThatIsNoTextIsSetAsideWithAMessage) {
    fill({u"A"_s});
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 91) % 256);
    for (const QString& name : {u"LastPlaylist.mvpl"_s, u"list.m3u"_s, u"list.pls"_s}) {
        SCOPED_TRACE(name.toStdString());
        writeBytes(path(name), binary);
        prompt.shown.clear();
        commands.LoadPlaylist(path(name));
        EXPECT_EQ(titles(), u"A"_s) << "nothing loaded";
        // The rejected file is moved aside to a ".bad" name with its bytes unchanged.
        EXPECT_FALSE(QFile::exists(path(name)));
        EXPECT_EQ(readBytes(path(name + u".bad"_s)), binary);
        ASSERT_EQ(prompt.shown.size(), 1);
        EXPECT_TRUE(prompt.shown[0].contains(u"не является текстовым файлом"_s)) << prompt.shown[0].toStdString();
        EXPECT_TRUE(readUtf8(path(u"Errors.txt"_s)).contains(path(name) + u".bad"_s));
    }
}

}  // namespace
