/*
 * Drives the whole application over an empty library copied into a temporary folder, checking that
 * a grid cell can become a filter condition. Each test adds rows through the library table, makes
 * a cell current in the main window's grid, opens the filter dialog from the toolbar or the grid
 * menu, applies it, and reads back the row count and the status bar's first panel. The filter
 * dialog is found once among the top-level widgets by its object name, so every step works on that
 * one instance. Between cases the dialog is reset and the filter button pressed again, since an
 * applied filter hides the rows the next case needs.
 */
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include "app/application.h"
#include "app/main_form.h"
#include "app/skin.h"
#include "library/library_model.h"
#include "library/library_table.h"
#include "library/ui/library_grid_view.h"
#include "services/ui/panel_status_bar.h"
#include "tests/support/scripted_prompt.h"

using namespace Qt::StringLiterals;

namespace {

// The whole program over a real library: the grid's cell, the filter dialog and the status bar as wired.
class FilterByCellTest : public ::testing::Test {
protected:
    // Copies the empty database into the temporary folder as DB.mdb and gives the copy owner read
    // and write permission, then starts the application on that folder, passing the path with a
    // trailing slash. The filter dialog can only be looked up after the application exists, and
    // filterForm stays null if no top-level widget carries that name.
    FilterByCellTest() {
        QFile::copy(QStringLiteral(MARVOLIN_EMPTY_DATABASE), QDir(dir.path()).filePath(u"DB.mdb"_s));
        QFile::setPermissions(QDir(dir.path()).filePath(u"DB.mdb"_s), QFile::ReadOwner | QFile::WriteOwner);
        app = std::make_unique<Application>(dir.path() + u'/', prompt);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == u"FilterF"_s)
                filterForm = w;
    }
    ~FilterByCellTest() override { setSkin(false); }

    LibraryTable& table() { return app->library(); }
    LibraryGridView* grid() { return app->mainWindow().findChild<LibraryGridView*>(); }
    template <class W>
    W* mainChild(const QString& name) {
        return app->mainWindow().findChild<W*>(name);
    }
    template <class W>
    W* formChild(const QString& name) {
        return filterForm->findChild<W*>(name);
    }
    // Reads the first panel of the main window's status bar, where the tests expect either a plain
    // file count or a count of matched files.
    QString status() { return mainChild<PanelStatusBar>(u"sbDB"_s)->panelText(0); }

    // A row whose every field differs from the other rows', then `field` set to `value` (none stored when the
    // value is invalid).
    qint64 addRow(LibraryField field, const QVariant& value) {
        // Numbers rows from one so that file, artist, title, album, genre, year, RCount and
        // bitrate all differ from every other row; the third row, for instance, gets /music/3.mp3,
        // year 1903, RCount 103 and bitrate 1003. Only the named field is then overwritten, so a
        // case's expected count depends only on the values the cases set.
        const int n = ++m_rows;
        TrackRecord t;
        t.File = u"/music/%1.mp3"_s.arg(n);
        t.Artist = u"artist %1"_s.arg(n);
        t.Title = u"title %1"_s.arg(n);
        t.Album = u"album %1"_s.arg(n);
        t.Genre = u"genre %1\r\n"_s.arg(n);
        t.Year = 1900 + n;
        t.RCount = 100 + n;
        t.Bitrate = 1000 + n;
        const auto id = table().appendRecord(t);
        // A row that cannot be appended or stored fails the test without stopping it, and the id
        // returned is then 0.
        EXPECT_TRUE(id && table().updateFields(*id, {{field, value}}));
        return id.value_or(0);
    }

    void selectCell(qint64 id, int column) {
        // Refreshes first so that rowOf sees the rows just added and the current filter, then
        // makes that row's cell current in the grid, which is where the toolbar button and the
        // grid menu take their value from.
        table().refresh();
        grid()->setCurrentIndex(grid()->model()->index(table().rowOf(id), column));
    }

    // Members are built in this order and destroyed in reverse, so the folder and the prompt exist
    // before the application that uses them and outlive it.
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    std::unique_ptr<Application> app;
    QWidget* filterForm = nullptr;

private:
    // Count of rows added so far, the number that keeps each row's fields distinct.
    int m_rows = 0;
};

TEST_F(FilterByCellTest, TheConditionFromACellFindsItsRowWhateverTheCellHolds) {
    using F = LibraryField;
    const QVariant none;
    // Each case adds one row; found counts that row plus any other row whose field compares equal.
    // So Ёлка and ЕЛКА find each other, as do the empty and unset albums and the 0 and unset years
    // (2 each), while the quote, wildcard, spacing and line-end variants each find only their own
    // row.
    const struct {
        QVariant value;
        F field;
        int found;  // rows equal to it, letter case and ё aside
    } cases[] = {
        {u"Rock\r\n"_s, F::Genre, 1},  // an imported genre: each entry ends its line
        {u"Rock\r\nPop\r\n"_s, F::Genre, 1},
        {u"Rock\nPop"_s, F::Genre, 1},
        {u"Rock"_s, F::Genre, 1},
        {u"It's"_s, F::Title, 1},
        {u"'quoted'"_s, F::Title, 1},
        {u"a' AND Artist='b"_s, F::Title, 1},  // reads as a second condition if put back into text
        {u"%"_s, F::Title, 1},
        {u"_"_s, F::Title, 1},
        {u"*"_s, F::Title, 1},
        {u"100%_pure*"_s, F::Title, 1},
        {u"  spaced  "_s, F::Title, 1},
        {u"spaced"_s, F::Title, 1},
        {u"Ёлка"_s, F::Artist, 2},
        {u"ЕЛКА"_s, F::Artist, 2},
        {u"AC\\DC"_s, F::Artist, 1},
        {u"tab\there"_s, F::Artist, 1},
        {u"drawn \u240D\u240A and \u241B\u240A"_s, F::Artist, 1},  // what line ends become in a preset file
        {u"Line\r\nEnd"_s, F::Album, 1},
        {u""_s, F::Album, 2},
        {none, F::Album, 2},
        {1990, F::Year, 1},
        {0, F::Year, 2},
        {none, F::Year, 2},
        {7, F::RCount, 1},
        {128, F::Bitrate, 1},
        {none, F::Bitrate, 1},
    };
    std::vector<qint64> ids;
    for (const auto& c : cases)
        ids.push_back(addRow(c.field, c.value));

    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // Names the case in failure output; a case with no stored value has no text to show.
        const std::string label = c.value.isValid() ? c.value.toString().toStdString() : "(none stored)";
        // Clears the previous case's conditions, then presses the button that the third test shows
        // switching the filter off, so the row picked next is in the grid.
        formChild<QPushButton>(u"bFilterReset"_s)->click();
        mainChild<QToolButton>(u"ToolButton9"_s)->click();
        selectCell(ids[i], LibraryModel::columnOfField(c.field));
        // With a field cell current, the toolbar button opens the filter dialog holding that
        // cell's value.
        mainChild<QToolButton>(u"ToolButton1"_s)->click();
        ASSERT_TRUE(filterForm->isVisible()) << label;
        formChild<QPushButton>(u"bFilterApply"_s)->click();  // the condition came with the value: "="

        // Any message the program showed counts as a failure, and the log is emptied so it does
        // not carry into the next case.
        EXPECT_TRUE(prompt.shown.isEmpty()) << label << ": " << prompt.shown.join(u'\n').toStdString();
        prompt.shown.clear();
        EXPECT_FALSE(filterForm->isVisible()) << label;
        // The case's own row must pass its own filter, whatever the count.
        EXPECT_GE(table().rowOf(ids[i]), 0) << label;
        EXPECT_EQ(table().recordCount(), c.found) << label;
        EXPECT_EQ(status(), u"Файлов подобрано: "_s + QString::number(c.found)) << label;
    }
}

TEST_F(FilterByCellTest, AConditionAlreadyChosenStaysWithTheCellsValue) {
    for (int i = 0; i < 3; ++i)
        addRow(LibraryField::Artist, u"Кино"_s);
    const qint64 other = addRow(LibraryField::Artist, u"Аквариум"_s);
    // Three rows share one artist and a fourth differs, so a "<>" taken with the fourth row's
    // value must leave exactly the three others.
    auto* condition = formChild<QToolButton>(u"sbFArtist"_s);
    // Two clicks step the condition from none through "=" to "<>".
    condition->click();
    condition->click();
    ASSERT_EQ(condition->text(), u"<>"_s);
    selectCell(other, LibraryModel::columnOfField(LibraryField::Artist));
    mainChild<QAction>(u"N30"_s)->trigger();
    EXPECT_EQ(condition->text(), u"<>"_s);
    EXPECT_EQ(formChild<QLineEdit>(u"eFilterArtist"_s)->text(), u"Аквариум"_s);
    formChild<QPushButton>(u"bFilterApply"_s)->click();
    EXPECT_EQ(table().recordCount(), 3);
    EXPECT_EQ(status(), u"Файлов подобрано: 3"_s);
}

TEST_F(FilterByCellTest, AFilterThatLeftNoRowsCanStillBeChangedAndCleared) {
    for (int i = 0; i < 3; ++i)
        addRow(LibraryField::Artist, u"Кино"_s);
    table().refresh();
    mainChild<QToolButton>(u"ToolButton1"_s)->click();  // the first row's artist, "="
    formChild<QLineEdit>(u"eFilterArtist"_s)->setText(u"Никто"_s);
    formChild<QPushButton>(u"bFilterApply"_s)->click();
    // No row passes now, so the grid has no current cell for the steps below.
    ASSERT_EQ(table().recordCount(), 0);
    EXPECT_EQ(status(), u"Файлов подобрано: 0"_s);
    ASSERT_FALSE(filterForm->isVisible());

    // No cell to take a value from: the button and the grid menu's item open the dialog as it was.
    for (const auto& open : {std::function<void()>([&] { mainChild<QToolButton>(u"ToolButton1"_s)->click(); }),
                             std::function<void()>([&] { mainChild<QAction>(u"N30"_s)->trigger(); })}) {
        // Hidden first, so visibility afterwards proves this path showed the dialog.
        filterForm->hide();
        open();
        ASSERT_TRUE(filterForm->isVisible());
        EXPECT_EQ(formChild<QLineEdit>(u"eFilterArtist"_s)->text(), u"Никто"_s);
    }
    // Reset and applied with no condition, the filter lets every row back.
    formChild<QPushButton>(u"bFilterReset"_s)->click();
    formChild<QPushButton>(u"bFilterApply"_s)->click();
    EXPECT_EQ(table().recordCount(), 3);
    EXPECT_EQ(status(), u"Файлов подобрано: 3"_s);
    // A fourth row with another artist; one click after the reset sets the artist condition to
    // "=", so "Кино" matches three rows of four.
    addRow(LibraryField::Artist, u"Аквариум"_s);
    formChild<QToolButton>(u"sbFArtist"_s)->click();
    formChild<QLineEdit>(u"eFilterArtist"_s)->setText(u"Кино"_s);
    formChild<QPushButton>(u"bFilterApply"_s)->click();
    EXPECT_EQ(status(), u"Файлов подобрано: 3"_s);
    // Pressed while a filter is applied, this button brings back every row and the status changes
    // from a match count to a plain file count.
    mainChild<QToolButton>(u"ToolButton9"_s)->click();
    EXPECT_EQ(table().recordCount(), 4);
    EXPECT_EQ(status(), u"Файлов: 4"_s) << "the filter is off: no longer a count of chosen files";
    formChild<QPushButton>(u"bFilterReset"_s)->click();

    // The row-marker column has no field: the dialog opens and keeps its fields.
    formChild<QLineEdit>(u"eFilterArtist"_s)->setText(u"как было"_s);
    // Column 0 of the second row, the row-marker column.
    selectCell(table().idAt(1), 0);
    mainChild<QToolButton>(u"ToolButton1"_s)->click();
    EXPECT_TRUE(filterForm->isVisible());
    EXPECT_EQ(formChild<QLineEdit>(u"eFilterArtist"_s)->text(), u"как было"_s);
}

}  // namespace
