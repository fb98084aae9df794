/*
 * Drives the on-air panel together with the library panel over one fixture: three library tracks
 * A, B and C of 90 seconds each, with the library's add requests wired to PlaylistCommands and
 * both windows shown. Tests act through key clicks, tool buttons found by object name and
 * synthetic drag-and-drop events. They then read the result back as the titles of OnAirList in
 * order. The auto-fill toggle is checked against Options in both directions, so button and option
 * must stay in step.
 */
#include "station/ui/on_air_panel.h"

#include <QAction>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "library/library_import.h"
#include "library/library_model.h"
#include "library/library_search.h"
#include "library/ui/library_grid_view.h"
#include "library/ui/library_panel.h"
#include "services/options.h"
#include "services/ui/panel_status_bar.h"
#include "station/on_air_list.h"
#include "station/playlist_commands.h"
#include "station/ui/on_air_list_view.h"
#include "tests/support/library_fixture.h"
#include "tests/support/scripted_prompt.h"

using namespace Qt::StringLiterals;

namespace {

class OnAirPanelTest : public LibraryFixture {
protected:
    // Each file holds the bytes "audio", and a failed append stores id 0. refresh runs once, after
    // all three appends, so the library views show every row.
    OnAirPanelTest() {
        for (const QString& name : {u"A"_s, u"B"_s, u"C"_s}) {
            writeBytes(path(name), "audio");
            TrackRecord r;
            r.File = path(name);
            r.Title = name;
            r.Duration = 90;
            ids.push_back(table.appendRecord(r).value_or(0));
        }
        table.refresh();
        QObject::connect(&library, &LibraryPanel::addToAirRequested, &commands, &PlaylistCommands::addCurrentRecord);
        QObject::connect(&library, &LibraryPanel::addAllToAirRequested, &commands, &PlaylistCommands::addAllToAir);
        library.show();
        panel.show();
    }
    // Sends a drag-enter, then a drop, to the viewport. A negative row aims two pixels above the
    // bottom of the viewport, below the last entry. Any other row aims at the centre of its artist
    // cell.
    void drop(const QByteArray& mime, const QByteArray& data, int row) {
        QMimeData content;
        content.setData(QString::fromLatin1(mime), data);
        auto* view = panel.view();
        const QPoint at = row < 0 ? QPoint(5, view->viewport()->height() - 2)
                                  : view->visualRect(list.index(row, OnAirList::ArtistColumn)).center();
        QDragEnterEvent enter(at, Qt::CopyAction, &content, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &enter);
        QDropEvent dropped(at, Qt::CopyAction, &content, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &dropped);
    }
    // Titles joined by single spaces, e.g. "B A B C", so one comparison checks both order and
    // duplicates.
    QString titles() const {
        QStringList t;
        for (const auto& e : list.entries())
            t << e.title;
        return t.join(u' ');
    }

    std::vector<qint64> ids;
    OnAirList list;
    Options options;
    ScriptedPrompt prompt;
    // Members are built in declaration order, so list, options and prompt exist before commands
    // takes them by reference, and panel and library come after what they use.
    PlaylistCommands commands{list, table, log, prompt, options};
    LibraryImport import{table, [] { return TagTextCleaner(); }};
    ImportJob job{table, import};
    LibrarySearch search{table};
    LibraryPanel library{table, job, search, prompt};
    OnAirPanel panel{list, commands, options};
};

TEST_F(OnAirPanelTest, KeysAndButtonsMoveTracksOnAndOffTheAir) {
    // Row 1 of the grid is track B, as the next check shows; Insert adds just the current row.
    library.grid()->setCurrentIndex(library.grid()->model()->index(1, 2));
    library.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&library));
    library.grid()->setFocus();
    QTest::keyClick(library.grid(), Qt::Key_Insert);
    EXPECT_EQ(titles(), u"B"_s);
    // sSpeedButton10 appends every library row after the existing B, giving four entries.
    library.findChild<QToolButton*>(u"sSpeedButton10"_s)->click();
    EXPECT_EQ(titles(), u"B A B C"_s);
    EXPECT_EQ(panel.findChild<PanelStatusBar*>(u"sbPL"_s)->panelText(1), u"Треков: 4"_s);
    // Four entries of 90 seconds make 360 seconds, shown as 6:00.
    EXPECT_EQ(panel.findChild<PanelStatusBar*>(u"sbPL"_s)->panelText(0), u"Продолжительность эфира: 6:00"_s);

    panel.view()->selectRow(2);
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    panel.view()->setFocus();
    // Row 2 is the second B, yet the list becomes A B C rather than B A C: the entry removed is
    // the first one with that file.
    QTest::keyClick(panel.view(), Qt::Key_Delete);
    EXPECT_EQ(titles(), u"A B C"_s) << "the first entry of that file goes";
    EXPECT_TRUE(panel.view()->isColumnHidden(OnAirList::FileColumn));
    EXPECT_TRUE(panel.view()->isColumnHidden(OnAirList::SecondsColumn));
}

TEST_F(OnAirPanelTest, DropsMoveEntriesAndAddLibraryRows) {
    library.findChild<QToolButton*>(u"sSpeedButton10"_s)->click();
    // The entry format carries the source row as text: row 2 (C) dropped onto row 0 moves it to
    // the front, so A B C becomes C A B.
    drop(OnAirList::kEntryMime, "2", 0);
    EXPECT_EQ(titles(), u"C A B"_s);
    // Library rows travel as comma-separated record ids. Dropped on row 1 they are inserted there:
    // C, then A B, then the old A B.
    drop(LibraryModel::kRowsMime, QByteArray::number(ids[0]) + ',' + QByteArray::number(ids[1]), 1);
    EXPECT_EQ(titles(), u"C A B A B"_s);
    drop(LibraryModel::kRowsMime, QByteArray::number(ids[2]), -1);
    EXPECT_EQ(titles(), u"C A B A B C"_s) << "below the last entry: at the end";
}

}  // namespace

namespace {

TEST_F(OnAirPanelTest, TheAutoFillToggleSwitchesTheOptionAndSaysWhenThePlayModeStopsIt) {
    // The button starts unchecked, and clicking it sets chAutoFill. Its tooltip gains "не
    // действует" (has no effect) once rbPlayModeRemovePrev is on, and the accessible description
    // mirrors it. Clearing the option unchecks the button.
    auto* toggle = panel.findChild<QToolButton*>(u"tbAutoFill"_s);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->accessibleName(), u"Автозаполнение"_s);
    EXPECT_FALSE(toggle->isChecked());
    toggle->click();
    EXPECT_TRUE(options.flag(Opt::chAutoFill));
    EXPECT_FALSE(toggle->toolTip().contains(u"не действует"_s));
    options.setFlag(Opt::rbPlayModeRemovePrev, true);
    EXPECT_TRUE(toggle->toolTip().contains(u"не действует"_s));
    EXPECT_EQ(toggle->accessibleDescription(), toggle->toolTip());
    options.setFlag(Opt::chAutoFill, false);
    EXPECT_FALSE(toggle->isChecked());
}

}  // namespace
