/*
 * Starts the whole Application on a temporary folder and checks what a start, a run and an exit
 * leave behind: windows and their captions, log files, the settings file, the last playlist, the
 * library sort and the on-air close. Each test builds the Application through start(), which
 * points it at the folder and a scripted prompt. Destroying the returned pointer is the program's
 * exit, and the settings file, the last playlist and the closing log lines appear only then.
 * Several tests start twice in a row to show that what the first run stored is what the second run
 * reads.
 */
#include "app/application.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "app/core_module.h"
#include "app/main_form.h"
#include "app/skin.h"
#include "library/library_model.h"
#include "library/library_table.h"
#include "library/ui/library_grid_view.h"
#include "services/ui/logs_form.h"
#include "services/ui/panel_status_bar.h"
#include "station/on_air_list.h"
#include "tests/support/files.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/ports.h"
#include "tests/support/scripted_prompt.h"

using namespace Qt::StringLiterals;

namespace {

// Showing the window checks for updates; these tests leave the network alone.
constexpr char kNoUpdateCheck[] = "[sGroupBox3]\nchCheckUpdates=0\n";

class StartupTest : public ::testing::Test {
protected:
    // The skin is process-wide; switching it off keeps one test's skin from reaching the next.
    ~StartupTest() override { setSkin(false); }

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    std::unique_ptr<Application> start() { return std::make_unique<Application>(dir.path() + u'/', prompt); }

    QTemporaryDir dir;
    ScriptedPrompt prompt;
};

TEST_F(StartupTest, StartsWithItsWindowsAndLogsBeforeTheEventsWindowExists) {
    auto app = start();
    EXPECT_EQ(app->mainWindow().windowTitle(), u"Marvolin 1.0 (Сборка 50)"_s);
    EXPECT_TRUE(QFileInfo(path(u"Texts"_s)).isDir());
    EXPECT_TRUE(QFileInfo(path(u"FilterPresets"_s)).isDir());
    // The first log line reaches Log.txt before the events window is built, which is why that
    // window starts with no rows.
    EXPECT_TRUE(readUtf8(path(u"Log.txt"_s)).contains(u"] Event (0) Получение списка IP-адресов\r\n"_s));
    EXPECT_EQ(app->logsWindow().rows().rowCount(), 0) << "the events window did not exist yet";

    const struct {
        const char* name;
        const char* caption;
    } windows[] = {{"SettingsF", "Настройки"},    {"ClientsF", "Слушатели радио"}, {"LogsF", "События"},
                   {"PreviewF", "Прослушивание"}, {"FilterF", "Фильтр"},           {"ID3TagsF", "ID3"}};
    for (const auto& w : windows) {
        // Windows are searched among all application widgets by object name, so the check holds
        // whatever parent each has.
        const auto found = QApplication::allWidgets();
        const auto match = std::find_if(found.begin(), found.end(),
                                        [&](QWidget* x) { return x->objectName() == QLatin1String(w.name); });
        ASSERT_NE(match, found.end()) << w.name;
        EXPECT_EQ((*match)->windowTitle(), QString::fromUtf8(w.caption));
    }

    auto* status = app->mainWindow().statusPanels();
    EXPECT_EQ(status->panelText(0), u"Продолжительность вещания: 0:00"_s);
    EXPECT_EQ(status->panelText(2), u"Слушателей: 0"_s);
    EXPECT_EQ(app->core().trayIcon()->toolTip(), u"Marvolin"_s);
    EXPECT_EQ(app->core().trayIcon()->contextMenu(), app->mainWindow().menu().menu);
    // Starting writes no settings file; it appears only when the Application is destroyed.
    EXPECT_FALSE(QFileInfo::exists(path(u"settings.ini"_s))) << "written at exit only";
    EXPECT_TRUE(readUtf8(path(u"Errors.txt"_s)).contains(u"Error (1) Не удалось загрузить базу данных"_s))
        << "no database beside the program: the library stays closed and the program runs";
    EXPECT_FALSE(app->library().isOpen());
}

TEST_F(StartupTest, TheLibraryOpensAtStartAndReopensFromTheMenu) {
    // The empty database comes from a path fixed at build time; copied beside the program as
    // DB.mdb, it opens at start without adding a row to the events window.
    ASSERT_TRUE(QFile::copy(QStringLiteral(MARVOLIN_EMPTY_DATABASE), path(u"DB.mdb"_s)));
    auto app = start();
    ASSERT_TRUE(app->library().isOpen());
    EXPECT_EQ(app->logsWindow().rows().rowCount(), 0);
    // Reopening from the menu logs one row into the events window; destroying the Application
    // closes the library and logs that last.
    app->mainWindow().findChild<QAction*>(u"N1"_s)->trigger();
    ASSERT_EQ(app->logsWindow().rows().rowCount(), 1) << "closing logs quietly";
    EXPECT_EQ(app->logsWindow().rows().rows()[0].text, u"База данных загружена"_s);
    EXPECT_EQ(app->mainWindow().findChild<PanelStatusBar*>(u"sbDB"_s)->panelText(0), u"Файлов: 0"_s);
    app.reset();
    EXPECT_TRUE(readUtf8(path(u"Log.txt"_s)).endsWith(u"Event (0) База данных закрыта\r\n"_s));
}

TEST_F(StartupTest, TheOnAirListSurvivesARestart) {
    const std::vector<PlaylistEntry> entries{{u"/m/a.mp3"_s, u"A"_s, u"a"_s, u"1:00"_s, u"60"_s},
                                             {u"/m/b.mp3"_s, u"B"_s, u"b"_s, u"2:00"_s, u"120"_s}};
    // The first Application lives only in this block; its destruction at the closing brace is the
    // exit that saves the list and its current index.
    writeBytes(path(u"settings.ini"_s), kNoUpdateCheck);
    {
        auto app = start();
        app->show();
        app->onAirList().append(entries);
        app->onAirList().setCurrentIndex(1);
        app->mainWindow().close();
    }
    auto app = start();
    app->show();
    EXPECT_EQ(app->onAirList().entries(), entries);
    EXPECT_EQ(app->onAirList().currentIndex(), 1);
    EXPECT_TRUE(app->onAirList().index(1, OnAirList::TitleColumn).data(OnAirList::OnAirRole).toBool())
        << "the entry on air is marked";
}

TEST_F(StartupTest, WithoutTheLastPlaylistOptionNothingIsReadOrWritten) {
    // With the option off, an existing last playlist is neither loaded nor overwritten, even after
    // an entry is added and the window closed.
    writeBytes(path(u"settings.ini"_s), QByteArray(kNoUpdateCheck) + "[tabPlayListSettings]\nchLoadLastPlaylist=0\n");
    writeBytes(path(u"LastPlaylist.mvpl"_s), "0\r\n/m/a.mp3|A|a|1:00|60|\r\n");
    auto app = start();
    app->show();
    EXPECT_EQ(app->onAirList().count(), 0);
    app->onAirList().append({{u"/m/b.mp3"_s, u""_s, u""_s, u""_s, u""_s}});
    app->mainWindow().close();
    EXPECT_EQ(readBytes(path(u"LastPlaylist.mvpl"_s)), "0\r\n/m/a.mp3|A|a|1:00|60|\r\n");
}

TEST_F(StartupTest, TheLabelAndTheMarkFollowTheIndexOnAirAtOnce) {
    auto app = start();
    OnAirList& list = app->onAirList();
    // No window is shown: the label text and the on-air mark change as soon as the index is set.
    list.append({{u"/m/a.mp3"_s, u""_s, u""_s, u""_s, u""_s}, {u"/m/b.mp3"_s, u""_s, u""_s, u""_s, u""_s}});
    auto* label = app->mainWindow().findChild<QLabel*>(u"lsCurIdx"_s);
    EXPECT_EQ(label->text(), u" Индекс трека: 0 "_s);
    list.setCurrentIndex(1);
    EXPECT_EQ(label->text(), u" Индекс трека: 1 "_s);
    EXPECT_FALSE(list.index(0, OnAirList::TitleColumn).data(OnAirList::OnAirRole).toBool());
    EXPECT_TRUE(list.index(1, OnAirList::TitleColumn).data(OnAirList::OnAirRole).toBool());
}

TEST_F(StartupTest, StoredViewOptionsTakeEffectBeforeTheWindowIsShown) {
    writeBytes(path(u"settings.ini"_s),
               "[gbPanels]\nchVPanelAddFiles=0\n[tabView]\nchUseSkin=0\n[tabConnection]\nrbIPCustom=1\nrbSelectIP=0\n");
    // A style sheet set before start must be cleared because the stored skin flag is 0; the hidden
    // panel and the address radio buttons are already applied when start returns.
    qApp->setStyleSheet(u"QWidget {}"_s);
    auto app = start();
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_TRUE(app->mainWindow().findChild<QWidget*>(u"pAddFiles"_s)->isHidden());
    auto* dialog = app->mainWindow().findChild<QDialog*>(u"SettingsF"_s);
    EXPECT_FALSE(dialog->findChild<QWidget*>(u"cbMyIPAdress"_s)->isEnabled());
    EXPECT_TRUE(dialog->findChild<QWidget*>(u"eMyCustomIP"_s)->isEnabled());
}

TEST_F(StartupTest, ClosingTheWindowEndsTheProgramAndExitWritesTheSettings) {
    auto app = start();
    QSignalSpy quit(app.get(), &Application::quitRequested);
    // The exit action asks for quit once; destroying the Application then writes the file, whose
    // sections come in a fixed order: connection first, relay after the others, listener limit
    // last.
    app->mainWindow().findChild<QAction*>(u"N3"_s)->trigger();
    EXPECT_EQ(quit.count(), 1);
    app.reset();

    const QString ini = readUtf8(path(u"settings.ini"_s));
    EXPECT_TRUE(ini.startsWith(u"[tabConnection]\r\nePort=8000\r\n"_s)) << ini.toStdString();
    EXPECT_TRUE(ini.contains(u"chUseIntegration=1\r\n[tabRelay]\r\n"_s)) << "the relay's section after the others";
    EXPECT_TRUE(ini.endsWith(u"eRelayDescription=\r\n[ClientsF]\r\neMaxUsers=16\r\n"_s)) << "the listener limit last";
    EXPECT_TRUE(QFileInfo::exists(path(u"Texts/mGenreList.txt"_s)));
}

TEST_F(StartupTest, TheSearchColumnAndTheSortSurviveARestart) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(MARVOLIN_EMPTY_DATABASE), path(u"DB.mdb"_s)));
    // Makes the copy writable by its owner whatever the source's permissions.
    QFile::setPermissions(path(u"DB.mdb"_s), QFile::ReadOwner | QFile::WriteOwner);
    writeBytes(path(u"settings.ini"_s), kNoUpdateCheck);
    const int year = LibraryModel::columnOfField(LibraryField::Year);
    {
        auto app = start();
        app->mainWindow().findChild<QAction*>(u"miFindAlbum"_s)->trigger();
        QHeaderView* header = app->mainWindow().findChild<LibraryGridView*>()->horizontalHeader();
        // Two clicks on the year column: the first sorts ascending, the second descending, stored
        // as DBGridSort=_Year DESC; true in LibrarySort marks descending.
        for (int click = 0; click < 2; ++click)
            Q_EMIT header->sectionClicked(year);
        ASSERT_EQ(app->library().sort(), (LibrarySort{LibraryField::Year, true}));
        app->mainWindow().close();
    }
    EXPECT_TRUE(readUtf8(path(u"settings.ini"_s))
                    .contains(u"[sPanel5]\r\npmFindTableColumns=2\r\nDBGridSort=_Year DESC\r\n"_s));
    auto app = start();
    EXPECT_EQ(app->library().sort(), (LibrarySort{LibraryField::Year, true}));
    EXPECT_TRUE(app->mainWindow().findChild<QAction*>(u"miFindAlbum"_s)->isChecked());
    EXPECT_EQ(app->mainWindow().findChild<QToolButton*>(u"sSpeedButton6"_s)->text(), u"Альбом"_s);
    app->mainWindow().findChild<QLineEdit*>(u"eFind"_s)->setText(u"x"_s);
    EXPECT_TRUE(app->library().filter().sql().contains(u"Album"_s)) << app->library().filter().sql().toStdString();
    // The next click on the same header sorts ascending again.
    Q_EMIT app->mainWindow().findChild<LibraryGridView*>()->horizontalHeader()->sectionClicked(year);
    EXPECT_EQ(app->library().sort(), (LibrarySort{LibraryField::Year, false}));
}

TEST_F(StartupTest, ClosingOnAirAsksAsStoppingDoesAndTheDesktopsRequestDoesNot) {
    writeBytes(path(u"settings.ini"_s), kNoUpdateCheck);
    const QString tone = path(u"tone.mp3"_s);
    makeTone(tone, {.seconds = 30});
    const QString question = u"Marvolin|Радиостанция в эфире. Остановить радиоэфир и закрыть программу?"_s;
    using Close = std::function<void(Application&)>;
    const Close fromMenu = [](Application& app) { app.mainWindow().findChild<QAction*>(u"N3"_s)->trigger(); };
    const Close window = [](Application& app) { app.mainWindow().close(); };
    const Close sigterm = [](Application& app) { app.terminate(); };
    // Each case closes a running station one way: from the menu, by closing the window, or by
    // terminate as on a desktop's request; answers is what the yes/no question gets, and quits
    // whether the program must end.
    const struct {
        const char* name;
        Close close;
        bool askOption;  // chNotifyStopStation
        std::deque<bool> answers;
        bool quits;
    } cases[] = {
        {"menu, yes", fromMenu, true, {true}, true},    {"menu, no", fromMenu, true, {false}, false},
        {"window, no", window, true, {false}, false},   {"window, question off", window, false, {}, true},
        {"desktop's request", sigterm, true, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no log and no recorded messages, so the checks below see only this
        // case.
        QFile::remove(path(u"Log.txt"_s));
        prompt.shown.clear();
        auto app = start();
        Options& options = app->options();
        options.setItems(Opt::cbMyIPAdress, {u"127.0.0.1"_s});
        options.setInteger(Opt::cbMyIPAdress, 0);
        // A free port on the local address and integration off let the server start inside the
        // test.
        options.setInteger(Opt::ePort, freePort());
        options.setFlag(Opt::chUseIntegration, false);
        options.setFlag(Opt::chNotifyStopStation, c.askOption);
        app->onAirList().append({{tone, u"A"_s, u"a"_s, u"0:30"_s, u"30"_s}});
        app->station().StartStation();
        ASSERT_TRUE(app->server().Active());
        QSignalSpy quit(app.get(), &Application::quitRequested);

        prompt.yesNoAnswers = c.answers;
        c.close(*app);
        // The question is shown only when an answer was queued; when the program quits, the
        // station stops, the server closes and the log records it, otherwise all three stay as
        // they were.
        EXPECT_EQ(prompt.shown, c.answers.empty() ? QStringList() : QStringList{question});
        EXPECT_EQ(quit.count(), c.quits ? 1 : 0);
        EXPECT_EQ(app->station().onAir(), !c.quits);
        EXPECT_EQ(app->server().Active(), !c.quits);
        EXPECT_EQ(readUtf8(path(u"Log.txt"_s)).contains(u"Радиостанция остановлена"_s), c.quits);
        if (!c.quits) {
            prompt.yesNoAnswers = {true};
            // The station left on air is ended through terminate; the queued yes must remain
            // unused.
            app->terminate();
            EXPECT_EQ(prompt.yesNoAnswers.size(), 1U) << "the desktop's request asks nothing";
        }
    }
}

}  // namespace
