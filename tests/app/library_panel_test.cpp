/*
 * Tests the library panel, the grid over the library table with its toolbar, menus and status bar,
 * wired to a real import job and search. Imports start from the add-file and add-folder actions or
 * from a drop on the grid, run on the job and are awaited through its finished signal before
 * anything is read back. Dialogs and questions go through the scripted prompt, which answers from
 * queued values and logs what it shows as a title, a bar and the text. Requests the panel hands
 * on, such as removing a row, showing tags or filtering by a cell, are checked only as the signals
 * it emits.
 */
#include "library/ui/library_panel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>
#include <taglib/id3v2tag.h>

#include "library/library_model.h"
#include "library/library_search.h"
#include "library/ui/grid_find_dialog.h"
#include "library/ui/library_grid_view.h"
#include "services/ui/panel_status_bar.h"
#include "tests/support/library_fixture.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/scripted_prompt.h"

using namespace Qt::StringLiterals;

namespace {

class LibraryPanelTest : public LibraryFixture {
protected:
    QString song(const QString& name, const QString& title, const QStringList& genres = {}) {
        // Writes an ID3v2.3 tag with the title and, when given, the genres as one multi-value TCON
        // frame; parent folders are made first so nested names work.
        QString file = path(name);
        QDir().mkpath(QFileInfo(file).path());
        makeMp3(file);
        writeId3v2(file, 3, [&](TagLib::ID3v2::Tag* t) {
            setFrame(t, "TIT2", {title});
            if (!genres.isEmpty())
                setFrame(t, "TCON", genres);
        });
        return file;
    }
    void waitForImport() {
        // Waits only while the job runs, for at most 30 seconds; a fatal assertion here leaves
        // only this helper, and the test then fails on its later checks.
        if (job.isRunning()) {
            QSignalSpy finished(&job, &ImportJob::finished);
            ASSERT_TRUE(finished.wait(30000));
        }
    }
    QAbstractItemModel* model() { return panel.grid()->model(); }
    QString statusText() { return panel.findChild<PanelStatusBar*>(u"sbDB"_s)->panelText(0); }

    // The import gets a factory that makes a fresh TagTextCleaner on each call.
    LibraryImport import{table, [] { return TagTextCleaner(); }};
    ImportJob job{table, import};
    ScriptedPrompt prompt;
    LibrarySearch search{table};
    // Declared after everything it takes, so it is built last and destroyed first.
    LibraryPanel panel{table, job, search, prompt};
};

TEST_F(LibraryPanelTest, GridShowsTheColumnsOfTheLibrary) {
    const QStringList headers{u"*"_s,       u"Исполнитель"_s, u"Название"_s,  u"Альбом"_s,
                              u"Жанр"_s,    u"Год"_s,         u"Ротаций"_s,   u"Продолжительность"_s,
                              u"Рейтинг"_s, u"Битрейт"_s,     u"Добавлено"_s, u"Громкость, LUFS"_s};
    ASSERT_EQ(model()->columnCount(), headers.size());
    // At the window's 8 point font a column has its laid-out width, or more where its caption needs it.
    QFont small = panel.font();
    small.setPointSize(8);
    panel.setFont(small);
    QCoreApplication::processEvents();
    QHeaderView* header = panel.grid()->horizontalHeader();
    // Padding on both sides of a caption, as the header's style reports it.
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // Laid-out widths in column order, one per header above.
    const int widths[] = {20, 160, 200, 130, 97, 53, 59, 64, 50, 51, 80, 70};
    // The loudness column is hidden until the header's menu shows it.
    const int loudness = static_cast<int>(headers.size()) - 1;
    EXPECT_TRUE(panel.grid()->isColumnHidden(loudness));
    auto* columnItem = panel.findChild<QAction*>(u"miColumnLoudness"_s);
    ASSERT_TRUE(columnItem);
    // Checking the header menu's item shows the column.
    columnItem->setChecked(true);
    EXPECT_FALSE(panel.grid()->isColumnHidden(loudness));
    for (int c = 0; c < headers.size(); ++c) {
        EXPECT_EQ(model()->headerData(c, Qt::Horizontal), headers[c]);
        // A caption's width: its text advance in the header font plus both margins.
        const int caption = QFontMetrics(header->font()).horizontalAdvance(headers[c]) + margins;
        // Room for a sort mark aside, a caption well inside its width leaves the width as laid out.
        if (caption + 20 <= widths[c]) {
            EXPECT_EQ(panel.grid()->columnWidth(c), widths[c]) << headers[c].toStdString();
        } else {
            // The 20-pixel "*" column never passes the test above, since any caption of positive
            // width plus 20 exceeds 20, so it only needs to be at least as wide as its caption and
            // its laid-out width.
            EXPECT_GE(panel.grid()->columnWidth(c), std::max(caption, widths[c])) << headers[c].toStdString();
        }
    }
    EXPECT_TRUE(panel.grid()->horizontalHeader()->sectionsMovable());
    // An empty library, with no filter applied, shows the plain file count.
    EXPECT_EQ(statusText(), u"Файлов: 0"_s);
}

TEST_F(LibraryPanelTest, FilesFromTheDialogAndTheDesktopAreImported) {
    const QString a = song(u"a.mp3"_s, u"A"_s, {u"Rock"_s, u"Pop"_s});
    song(u"folder/b.mp3"_s, u"B"_s);
    song(u"folder/sub/c.mp3"_s, u"C"_s);

    // The file dialog is answered with one song, and the folder dialog with the folder holding the
    // other two, one of them in a subfolder.
    prompt.fileAnswers.push_back({a});
    panel.findChild<QAction*>(u"N13"_s)->trigger();
    waitForImport();
    prompt.textAnswers.push_back(path(u"folder"_s));
    panel.findChild<QAction*>(u"N14"_s)->trigger();
    waitForImport();
    // One logged entry per dialog; the folder dialog's entry ends in its start folder, which
    // depends on the environment.
    ASSERT_EQ(prompt.shown.size(), 2);
    EXPECT_EQ(prompt.shown[0], u"Добавить файлы|MP3 (*.mp3)"_s);
    EXPECT_TRUE(prompt.shown[1].startsWith(u"Выберите папку|"_s));
    EXPECT_EQ(statusText(), u"Файлов: 3"_s);

    QMimeData mime;
    // Drops a subfolder and a file that were both imported already, so no row may be added.
    mime.setUrls({QUrl::fromLocalFile(path(u"folder/sub"_s)), QUrl::fromLocalFile(a)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel.grid()->viewport(), &enter);
    // The grid's viewport must accept the drag as it enters.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel.grid()->viewport(), &drop);
    waitForImport();
    EXPECT_EQ(statusText(), u"Файлов: 3"_s) << "files dropped again refresh their rows";

    // Row 0 is expected to be the song tagged with two genres.
    const QModelIndex genre = model()->index(0, LibraryModel::columnOfField(LibraryField::Genre));
    EXPECT_EQ(genre.data().toString(), u"Rock\nPop"_s) << "one genre per line";
    // A rating that was never set shows with two decimals.
    EXPECT_EQ(model()->index(0, LibraryModel::columnOfField(LibraryField::Rate)).data().toString(), u"0.00"_s);
    const QString added = model()->index(0, LibraryModel::columnOfField(LibraryField::DateAdded)).data().toString();
    EXPECT_TRUE(QRegularExpression(u"^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$"_s).match(added).hasMatch())
        << "the Russian form whatever the locale: " << added.toStdString();
}

// An import ends by itself: its progress window goes, the message names each file left out with the reason, and
// a file cut short shows the length it plays, in minutes and seconds.
TEST_F(LibraryPanelTest, AnImportClosesItsProgressAndNamesTheFilesLeftOut) {
    song(u"music/a.mp3"_s, u"A"_s);
    const QString cut = path(u"music/cut.mp3"_s);
    // A ten-second tone cut to its first 40 percent of bytes: 10 × 4 / 10 gives the 0:04 expected
    // below.
    makeTone(cut, {.seconds = 10});
    const QByteArray whole = readBytes(cut);
    writeBytes(cut, whole.left(whole.size() * 4 / 10));
    const QString empty = path(u"music/empty.mp3"_s);
    // A zero-byte file, the one file the import leaves out.
    writeBytes(empty, QByteArray());
    auto* progress = panel.findChild<QProgressDialog*>(u"ImportProgress"_s);
    ASSERT_TRUE(progress);

    prompt.textAnswers.push_back(path(u"music"_s));
    panel.findChild<QAction*>(u"N14"_s)->trigger();
    // Shown by hand, so the check below proves that the end of the import hides it.
    progress->show();  // as it shows itself when an import takes a while
    waitForImport();
    EXPECT_FALSE(progress->isVisible());
    // The folder dialog first, then the list of files left out.
    ASSERT_EQ(prompt.shown.size(), 2);
    EXPECT_EQ(prompt.shown[1], u"Marvolin|Не добавлены в базу данных (1):\n"_s + empty + u" — файл пуст"_s);
    EXPECT_EQ(statusText(), u"Файлов: 2"_s);
    QStringList lengths;
    for (int row = 0; row < model()->rowCount(); ++row)
        lengths << model()->index(row, LibraryModel::columnOfField(LibraryField::Duration)).data().toString();
    // Sorted so the check does not depend on row order; the other length, 0:01, belongs to the
    // untrimmed a.mp3.
    lengths.sort();
    EXPECT_EQ(lengths, (QStringList{u"0:01"_s, u"0:04"_s}));
}

// Cells are edited with F2; the grid's menu says so and does it, where the column can be edited.
TEST_F(LibraryPanelTest, TheMenuEditsTheCurrentCell) {
    import.AddFileToLibrary(song(u"a.mp3"_s, u"Old"_s));
    table.refresh();
    panel.resize(900, 500);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    auto* menu = panel.findChild<QMenu*>(u"pmDBList"_s);
    auto* edit = panel.findChild<QAction*>(u"miEditCell"_s);
    ASSERT_TRUE(menu && edit);
    EXPECT_EQ(edit->text(), u"Изменить значение (F2)"_s);
    const struct {
        LibraryField field;
        bool editable;
    } cases[] = {{LibraryField::Title, true}, {LibraryField::Duration, false}};
    for (const auto& c : cases) {
        panel.grid()->setCurrentIndex(model()->index(0, LibraryModel::columnOfField(c.field)));
        // Emitting aboutToShow updates the items as opening the menu does, without a popup.
        Q_EMIT menu->aboutToShow();
        EXPECT_EQ(edit->isEnabled(), c.editable);
        if (!c.editable)
            continue;
        edit->trigger();
        QCoreApplication::processEvents();
        // Any visible line edit in the viewport counts as an open cell editor.
        bool editing = false;
        for (const QLineEdit* editor : panel.grid()->viewport()->findChildren<QLineEdit*>())
            editing = editing || editor->isVisible();
        EXPECT_TRUE(editing);
    }
}

TEST_F(LibraryPanelTest, TheFolderDialogOpensAtTheDesktopOrElseAtHome) {
    const QByteArray home = qgetenv("HOME");
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    // Both variables point into the test folder, so the desktop is looked up there and not in the
    // real user's settings; both are put back at the end.
    qputenv("HOME", path(u"home"_s).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", path(u"home/.config"_s).toLocal8Bit());
    const struct {
        bool desktop;  // the home folder has a "Desktop"
        QString start;
    } cases[] = {{false, path(u"home"_s)}, {true, path(u"home/Desktop"_s)}};
    for (const auto& c : cases) {
        QDir().mkpath(path(u"home"_s));
        if (c.desktop)
            QDir().mkpath(path(u"home/Desktop"_s));
        prompt.shown.clear();
        // A null answer cancels the dialog, so only its logged text, ending in the start folder,
        // is checked.
        prompt.textAnswers.push_back(std::nullopt);
        panel.findChild<QAction*>(u"N14"_s)->trigger();
        EXPECT_EQ(prompt.shown, QStringList{u"Выберите папку|"_s + c.start}) << c.desktop;
    }
    qputenv("HOME", home);
    // A variable that was unset before is unset again rather than left empty.
    if (config.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", config);
}

TEST_F(LibraryPanelTest, EditingACellStoresItAndWritesOnlyThatFieldToTheTag) {
    const QString file = song(u"a.mp3"_s, u"Old"_s);
    import.AddFileToLibrary(file);
    table.refresh();
    const QModelIndex title = model()->index(0, LibraryModel::columnOfField(LibraryField::Title));
    // setData stores the title and writes only the TIT2 frame, so the album frame stays absent.
    ASSERT_TRUE(model()->setData(title, u"Новое название"_s));
    EXPECT_EQ(title.data().toString(), u"Новое название"_s);
    EXPECT_EQ(frameValues(file, "TIT2"), QStringList{u"Новое название"_s});
    EXPECT_TRUE(frameValues(file, "TALB").isEmpty());

    const QModelIndex duration = model()->index(0, LibraryModel::columnOfField(LibraryField::Duration));
    EXPECT_FALSE(model()->flags(duration) & Qt::ItemIsEditable);
    // The model refuses to store a value in a column that is not editable.
    EXPECT_FALSE(model()->setData(duration, 99));

    // With the file gone the tag cannot be written, yet the table must still take the new album.
    QFile::remove(file);
    const QModelIndex album = model()->index(0, LibraryModel::columnOfField(LibraryField::Album));
    ASSERT_TRUE(model()->setData(album, u"Без файла"_s)) << "a failed write-back never stops the change";
    EXPECT_EQ(album.data().toString(), u"Без файла"_s);
}

TEST_F(LibraryPanelTest, ADoubleClickNeverEditsAndF2EditsUntilEnterOrEscape) {
    const QString file = song(u"a.mp3"_s, u"Old"_s);
    import.AddFileToLibrary(file);
    table.refresh();
    panel.resize(900, 500);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    LibraryGridView* grid = panel.grid();
    const QModelIndex title = model()->index(0, LibraryModel::columnOfField(LibraryField::Title));
    grid->setCurrentIndex(title);
    const QPoint at = grid->visualRect(title).center();
    // The newest open editor of the grid, if any.
    auto editor = [grid]() -> QLineEdit* {
        QLineEdit* open = nullptr;
        for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                open = e;
        return open;
    };

    // A double click, typing and Enter must leave no editor open and change neither the table nor
    // the file.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::keyClicks(grid, u"xyz"_s);
    QTest::keyClick(grid, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(title.data().toString(), u"Old"_s);
    EXPECT_EQ(frameValues(file, "TIT2"), QStringList{u"Old"_s});

    const struct {
        Qt::Key ending;
        QString stored;
    } cases[] = {{Qt::Key_Escape, u"Old"_s}, {Qt::Key_Return, u"New"_s}};
    for (const auto& c : cases) {
        grid->setFocus();
        grid->setCurrentIndex(title);
        QTest::keyClick(grid, Qt::Key_F2);
        QLineEdit* open = editor();
        ASSERT_NE(open, nullptr);
        // Selects the old text so typing replaces it.
        open->selectAll();
        QTest::keyClicks(open, u"New"_s);
        QTest::keyClick(open, c.ending);
        QCoreApplication::processEvents();  // the view commits after the key
        EXPECT_EQ(title.data().toString(), c.stored) << c.ending;
        EXPECT_EQ(frameValues(file, "TIT2"), QStringList{c.stored}) << c.ending;
    }
}

TEST_F(LibraryPanelTest, TheFindDialogMovesToTheNextMatchingCell) {
    // One answer of two files imports both songs at once.
    prompt.fileAnswers.push_back({song(u"a.mp3"_s, u"Aurora"_s), song(u"b.mp3"_s, u"Borealis"_s)});
    panel.findChild<QAction*>(u"N13"_s)->trigger();
    waitForImport();
    panel.findChild<QToolButton*>(u"ToolButton11"_s)->click();
    auto* dialog = panel.findChild<GridFindDialog*>(u"AdvGridFindDialog"_s);
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), u"Поиск"_s);

    // Lower-case search text still finds Borealis.
    dialog->findChild<QLineEdit*>(u"eFindText"_s)->setText(u"borealis"_s);
    ASSERT_TRUE(dialog->findNext());
    const QModelIndex found = panel.grid()->currentIndex();
    EXPECT_EQ(found.data().toString(), u"Borealis"_s);
    EXPECT_TRUE(panel.grid()->selectionModel()->isSelected(found));
    prompt.shown.clear();
    // Searching on past the only match reports nothing found and leaves the current cell where it
    // was.
    EXPECT_FALSE(dialog->findNext());
    EXPECT_EQ(prompt.shown, QStringList{u"Поиск|Ничего не найдено"_s});
    EXPECT_EQ(panel.grid()->currentIndex(), found);

    // The found cell can become a filter condition from the grid menu.
    QSignalSpy byCell(&panel, &LibraryPanel::filterByCell);
    // The grid menu's filter item sends the current cell's field and value.
    panel.findChild<QAction*>(u"N30"_s)->trigger();
    ASSERT_EQ(byCell.size(), 1);
    EXPECT_EQ(byCell[0][0].value<LibraryField>(), LibraryField::Title);
    EXPECT_EQ(byCell[0][1].toString(), u"Borealis"_s);
}

TEST_F(LibraryPanelTest, UpkeepItemsAskForTheirCommands) {
    using Request = void (LibraryPanel::*)();
    // Each menu item's name paired with the signal it must emit; two items share the remove-row
    // request.
    const struct {
        const char* item;
        Request request;
    } items[] = {
        {"N15", &LibraryPanel::removeRowRequested},      {"N9", &LibraryPanel::removeRowRequested},
        {"N16", &LibraryPanel::deleteFileRequested},     {"N18", &LibraryPanel::openFolderRequested},
        {"nRenameFile", &LibraryPanel::renameRequested}, {"N19", &LibraryPanel::showTagsRequested},
    };
    for (const auto& i : items) {
        // A fresh spy per item, so each must emit its request exactly once.
        QSignalSpy requested(&panel, i.request);
        auto* action = panel.findChild<QAction*>(QString::fromLatin1(i.item));
        ASSERT_TRUE(action) << i.item;
        EXPECT_TRUE(action->isEnabled()) << i.item;
        action->trigger();
        EXPECT_EQ(requested.size(), 1) << i.item;
    }
    QSignalSpy removed(&panel, &LibraryPanel::removeRowRequested);
    panel.findChild<QToolButton*>(u"tbRemove"_s)->click();
    EXPECT_EQ(removed.size(), 1) << "the button itself removes the row";
}

TEST_F(LibraryPanelTest, TheFileNameMenuOffersPartsOfTheCurrentFileName) {
    TrackRecord r;
    // A base name with an underscore, a " - " and an ampersand gives each menu item something to
    // offer.
    r.File = path(u"Some_Band - Rock & Roll.mp3"_s);
    table.appendRecord(r);
    table.refresh();
    auto* menu = panel.findChild<QMenu*>(u"pmDBList"_s);
    auto item = [&](int n) { return panel.findChild<QAction*>(u"miID3Data"_s + QString::number(n)); };
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(item(n)->text(), u"File"_s) << "until the menu first opens";

    panel.grid()->setCurrentIndex(model()->index(0, LibraryModel::columnOfField(LibraryField::Title)));
    // With a Title cell current, the items offer parts of the file's base name.
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(item(1)->isVisible());
    EXPECT_EQ(item(1)->text(), u"Rock && Roll"_s) << "an & is shown, not taken as an accelerator";
    EXPECT_FALSE(item(2)->isVisible()) << "the title part has no underscore";
    EXPECT_EQ(item(3)->text(), u"Some_Band - Rock && Roll"_s);
    QSignalSpy replaced(&panel, &LibraryPanel::replaceFieldRequested);
    // The request carries the text with a single &, not the doubled caption.
    item(1)->trigger();
    ASSERT_EQ(replaced.size(), 1);
    EXPECT_EQ(replaced[0][0].value<LibraryField>(), LibraryField::Title);
    EXPECT_EQ(replaced[0][1].toString(), u"Rock & Roll"_s);

    // In the Album column items 1 to 3 are hidden, and item 4 asks for the whole base name to be
    // split into artist and title.
    panel.grid()->setCurrentIndex(model()->index(0, LibraryModel::columnOfField(LibraryField::Album)));
    Q_EMIT menu->aboutToShow();
    for (int n = 1; n <= 3; ++n)
        EXPECT_FALSE(item(n)->isVisible()) << n;
    QSignalSpy split(&panel, &LibraryPanel::splitIntoArtistAndTitleRequested);
    item(4)->trigger();
    ASSERT_EQ(split.size(), 1);
    EXPECT_EQ(split[0][0].value<LibraryField>(), LibraryField::Album);
    EXPECT_EQ(split[0][1].toString(), u"Some_Band - Rock & Roll"_s) << "the default item keeps its last caption";
}

TEST_F(LibraryPanelTest, CopyPutsTheSelectedCellsOnTheClipboard) {
    for (const auto& [artist, title] : {std::pair(u"Кино"_s, u"Звезда"_s), std::pair(u"ДДТ"_s, u"Осень"_s)}) {
        TrackRecord r;
        r.Artist = artist;
        r.Title = title;
        table.appendRecord(r);
    }
    table.refresh();
    const int artist = LibraryModel::columnOfField(LibraryField::Artist);
    const int title = LibraryModel::columnOfField(LibraryField::Title);
    // A block spanning both rows, from the artist column to the title column.
    panel.grid()->selectionModel()->select(QItemSelection(model()->index(0, artist), model()->index(1, title)),
                                           QItemSelectionModel::ClearAndSelect);
    panel.findChild<QAction*>(u"N32"_s)->trigger();
    // Cells in a row are joined by tabs and rows by a newline, with none after the last row.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"Кино\tЗвезда\nДДТ\tОсень"_s);
}

TEST_F(LibraryPanelTest, CommandsDoNothingWhileTheLibraryIsClosed) {
    // With the library closed, the add-file, add-folder and N12 actions must show no dialog and
    // start no job.
    table.CloseLibrary();
    panel.findChild<QAction*>(u"N13"_s)->trigger();
    panel.findChild<QAction*>(u"N14"_s)->trigger();
    panel.findChild<QAction*>(u"N12"_s)->trigger();
    EXPECT_TRUE(prompt.shown.isEmpty());
    EXPECT_FALSE(job.isRunning());
}

}  // namespace
