// The main window's commands through the real program objects, the update check against a local web site.
#include "app/application.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "app/app_constants.h"
#include "app/core_module.h"
#include "app/main_form.h"
#include "app/russian_ui.h"
#include "app/skin.h"
#include "services/log_rows_model.h"
#include "services/ui/clickable_label.h"
#include "services/ui/logs_form.h"
#include "station/on_air_list.h"
#include "station/station_vars.h"
#include "tests/support/files.h"
#include "tests/support/ports.h"
#include "tests/support/scripted_prompt.h"

using namespace Qt::StringLiterals;

namespace {

// Takes the addresses the program hands to the desktop's browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public Q_SLOTS:
    // Receives every address handed to QDesktopServices for the schemes registered below, and
    // keeps them in the order they came.
    void open(const QUrl& url) { opened << url.toString(); }

public:
    QStringList opened;
};

// Returns the first top-level widget with that object name, or null. Callers dereference the
// result directly, so the window must already exist.
QWidget* topLevel(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            return w;
    return nullptr;
}

// file and javascript are redirected as well as the web schemes, so an attempt to open such an
// address would be recorded here instead of reaching the desktop.
const QString kSchemes[] = {u"http"_s, u"https"_s, u"file"_s, u"javascript"_s};

class MainWindowTest : public ::testing::Test {
protected:
    // Every test has the recorder in place before any program starts. The site directory is what
    // the helper server serves files from.
    MainWindowTest() {
        for (const QString& scheme : kSchemes)
            QDesktopServices::setUrlHandler(scheme, &urls, "open");
        QDir(dir.path()).mkpath(u"site"_s);
    }
    // The handlers are unset, the site process is killed and reaped if it runs, and setSkin(false)
    // is called before the next test.
    ~MainWindowTest() override {
        for (const QString& scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
        if (site.state() != QProcess::NotRunning) {
            site.kill();
            site.waitForFinished();
        }
        setSkin(false);
    }

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    // The helper gets the request log path and the site directory. Its first output line is its
    // port, which becomes siteAddress; the start fails if no line arrives within 10 seconds.
    void startSite() {
        site.start(u"python3"_s, {QStringLiteral(MARVOLIN_TESTS_DIR "/support/site_server.py"), path(u"site.log"_s),
                                  path(u"site"_s)});
        ASSERT_TRUE(site.waitForReadyRead(10000));
        siteAddress = u"http://127.0.0.1:"_s + QString::fromLatin1(site.readLine()).trimmed() + u'/';
    }
    // One request path per line of the helper's log, with empty lines dropped.
    QStringList siteRequests() const { return readUtf8(path(u"site.log"_s)).split(u'\n', Qt::SkipEmptyParts); }

    // The program with the update file at `updateUrl` and the web site at the local stand-in.
    std::unique_ptr<Application> start(const QString& updateUrl, bool checkAtStart = false, bool showBalloons = true) {
        // settings.ini is rewritten on every call, with booleans as 0 or 1. The integration host
        // is the local site's radio/ path, so what the program sends there shows up in
        // siteRequests().
        writeBytes(path(u"settings.ini"_s),
                   "[sGroupBox3]\nchShowBaloons=" + QByteArray::number(showBalloons) +
                       "\nchCheckUpdates=" + QByteArray::number(checkAtStart) + "\nUpdateURL=" + updateUrl.toUtf8() +
                       "\n[tabIntegration]\neIntegrationHost=" + siteAddress.toUtf8() + "radio/\n");
        auto app = std::make_unique<Application>(dir.path() + u'/', prompt);
        // Each balloon is recorded as title|text|kind number, the same form as the expected
        // strings below.
        QObject::connect(&app->core(), &CoreModule::balloonShown, &app->core(),
                         [this](const QString& title, const QString& text, BalloonKind kind) {
                             balloons << title + u'|' + text + u'|' + QString::number(static_cast<int>(kind));
                         });
        return app;
    }

    // Runs `begin` and waits for the update check it starts to end.
    static void awaitCheck(Application& app, const std::function<void()>& begin) {
        // The spy exists before begin() runs, so a check that finishes inside begin() is counted
        // rather than missed. Otherwise the wait lasts up to 20 seconds.
        QSignalSpy done(&app.updates(), &UpdateCheck::finished);
        begin();
        ASSERT_TRUE(done.count() > 0 || done.wait(20000));
    }

    QTemporaryDir dir;
    ScriptedPrompt prompt;
    UrlRecorder urls;
    QProcess site;
    // Used until startSite() replaces it.
    QString siteAddress = u"http://127.0.0.1:1/"_s;
    QStringList balloons;
};

// Expected balloons in the recorder's title|text|kind form; the trailing number is the BalloonKind
// cast to int.
const QString kNoUpdate = u"Обновления недоступны|Вы используете последнюю версию.|0"_s;
const QString kCheckFailed = u"Ошибка обновления|Не удалось проверить наличие обновлений.|1"_s;
const QString kAnnounced =
    u"Доступно обновление|Доступна новая версия 1.1\n\nКликните на это сообщение чтобы перейти на страницу загрузки.|2"_s;

TEST_F(MainWindowTest, UpdateFilesAreReadAndAnsweredAsTheirContentSays) {
    startSite();
    // The UTF-16 case: the byte-order mark FF FE, then the text's code units in host byte order,
    // with bare CR line ends.
    const QByteArray utf16 = QByteArray("\xFF\xFE", 2) + [] {
        const QString text = u"Marvolin Update\r51\r1.1\rhttp://127.0.0.1/get\r"_s;
        return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }();
    // manual cases go through the menu command, the others call CheckForUpdates(false) as a
    // start-up check. Build 50 is treated as current and 51 as newer. At start, a failure shows no
    // balloon but still logs its error.
    const struct {
        const char* name;
        QByteArray file;
        bool manual;
        QString balloon;     // empty: none
        const char* opened;  // what a click on the balloon opens; empty: nothing
        const char* error;   // a line of Errors.txt; empty: none
    } cases[] = {
        {"same build", "Marvolin Update\r\n50\r\n1.0\r\nhttp://127.0.0.1/get\r\n", true, kNoUpdate, "", ""},
        {"same build at start", "Marvolin Update\r\n50\r\n1.0\r\nhttp://127.0.0.1/get\r\n", false, {}, "", ""},
        {"older build, short file", "Marvolin Update\n49\n", true, kNoUpdate, "", ""},
        {"newer build", "Marvolin Update\n51\n1.1\nhttps://127.0.0.1/get?v=1.1\nmore\n", true, kAnnounced,
         "https://127.0.0.1/get?v=1.1", ""},
        {"newer build at start", "Marvolin Update\n51\n1.1\nhttp://127.0.0.1/get\n", false, kAnnounced,
         "http://127.0.0.1/get", ""},
        {"UTF-8 mark", "\xEF\xBB\xBFMarvolin Update\n51\n1.1\nhttp://127.0.0.1/get", true, kAnnounced,
         "http://127.0.0.1/get", ""},
        {"UTF-16 mark, CR line ends", utf16, true, kAnnounced, "http://127.0.0.1/get", ""},
        {"wrong-case header", "marvolin update\n51\n1.1\nhttp://127.0.0.1/get\n", true, kCheckFailed, "", ""},
        {"wrong header at start", "Marvolin Updates\n51\n1.1\nhttp://127.0.0.1/get\n", false, {}, "", ""},
        {"build not a number", "Marvolin Update\n5l\n1.1\nhttp://127.0.0.1/get\n", true, kCheckFailed, "",
         "Номер сборки в файле обновления не является числом"},
        {"no build at start", "Marvolin Update\n", false, {}, "", "Номер сборки в файле обновления не является числом"},
        {"newer build without a page", "Marvolin Update\n51\n1.1\n", true, kCheckFailed, "",
         "Файл обновления не содержит версии или веб-адреса страницы загрузки"},
        {"file address", "Marvolin Update\n51\n1.1\nfile:///etc/passwd\n", true, kCheckFailed, "",
         "Файл обновления не содержит версии или веб-адреса страницы загрузки"},
        {"script address",
         "Marvolin Update\n51\n1.1\njavascript:alert(1)\n",
         false,
         {},
         "",
         "Файл обновления не содержит версии или веб-адреса страницы загрузки"},
    };
    // Every case writes its file, clears Errors.txt, balloons and opened addresses, and starts a
    // fresh program, so no case sees another's state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path(u"site/Marvolin.dat"_s), c.file);
        QFile::remove(path(u"Errors.txt"_s));
        balloons.clear();
        urls.opened.clear();
        auto app = start(siteAddress + u"files/Marvolin.dat"_s);
        if (c.manual)
            awaitCheck(*app, [&] { app->mainWindow().menu().checkUpdates->trigger(); });
        else
            awaitCheck(*app, [&] { app->updates().CheckForUpdates(false); });

        EXPECT_EQ(balloons, c.balloon.isEmpty() ? QStringList() : QStringList{c.balloon});
        EXPECT_FALSE(QFileInfo::exists(path(u"Update.dat"_s)));
        // A case counts as announced when it names a page to open. Only then do BalloonTag and the
        // home page change, and only then does a click on the tray message open that page.
        const bool announced = *c.opened != 0;
        EXPECT_EQ(app->vars().BalloonTag, announced ? u"UPDATE"_s : QString());
        EXPECT_EQ(app->core().homePageUrl(),
                  announced ? QString::fromUtf8(c.opened) : QString::fromLatin1(HomePageURL));
        Q_EMIT app->core().trayIcon()->messageClicked();
        EXPECT_EQ(urls.opened, announced ? QStringList{QString::fromUtf8(c.opened)} : QStringList());
        const QString errors = readUtf8(path(u"Errors.txt"_s));
        if (*c.error) {
            EXPECT_TRUE(errors.contains(QString::fromUtf8(c.error))) << errors.toStdString();
        } else {
            // With no error expected, Errors.txt is empty or holds one CRLF-ended line, which the
            // message attributes to the missing database.
            EXPECT_TRUE(errors.isEmpty() || errors.count(u"\r\n"_s) == 1) << "only the missing database";
        }
    }
}

TEST_F(MainWindowTest, AnUnreachableSiteIsReportedOnlyWhenAsked) {
    // freePort() gives a port, but no server listens there. Asked for, the check shows the
    // connection balloon; at start, it shows nothing. The home page stays unchanged either way.
    const QString nowhere = u"http://127.0.0.1:"_s + QString::number(freePort()) + u"/files/Marvolin.dat"_s;
    for (const bool manual : {true, false}) {
        balloons.clear();
        auto app = start(nowhere);
        awaitCheck(*app, [&] { app->updates().CheckForUpdates(manual); });
        EXPECT_EQ(balloons,
                  manual ? QStringList{u"Ошибка обновления|Не удалось подключиться к серверу.|1"_s} : QStringList());
        EXPECT_FALSE(QFileInfo::exists(path(u"Update.dat"_s)));
        EXPECT_EQ(app->core().homePageUrl(), QString::fromLatin1(HomePageURL));
    }
}

// An update server that never ends its header, line by line or in one line, or never answers: the check ends
// as failed within its limit and the next check is answered.
TEST_F(MainWindowTest, AHostileUpdateServerFailsTheCheckAndTheNextOneIsAnswered) {
    // The good file is served under files/, while the hostile behaviours are chosen by the first
    // path part. Each failing check is followed by a normal one on the same program, changed
    // through options().setText.
    startSite();
    writeBytes(path(u"site/Marvolin.dat"_s), "Marvolin Update\n50\n1.0\nhttp://127.0.0.1/get\n");
    auto app = start(siteAddress + u"files/Marvolin.dat"_s);
    const QString failed = u"Ошибка обновления|Не удалось подключиться к серверу.|1"_s;
    for (const QString& kind : {u"endless-line"_s, u"endless-headers"_s, u"silent"_s}) {
        SCOPED_TRACE(kind.toStdString());
        balloons.clear();
        app->options().setText(Opt::UpdateURL, siteAddress + kind + u"/Marvolin.dat"_s);
        awaitCheck(*app, [&] { app->updates().CheckForUpdates(true); });
        EXPECT_EQ(balloons, QStringList{failed});
        balloons.clear();
        app->options().setText(Opt::UpdateURL, siteAddress + u"files/Marvolin.dat"_s);
        awaitCheck(*app, [&] { app->updates().CheckForUpdates(true); });
        EXPECT_EQ(balloons, QStringList{kNoUpdate});
    }
}

// With no update address the check, at start or asked for, does nothing and shows nothing.
TEST_F(MainWindowTest, WithoutAnUpdateAddressTheCheckDoesNothing) {
    // An empty update address with the start-up check on: right after the menu command no check is
    // running, and 300 ms later there is still no balloon.
    auto app = start(QString(), true);
    app->show();
    app->mainWindow().menu().checkUpdates->trigger();
    EXPECT_FALSE(app->updates().running());
    QTest::qWait(300);
    EXPECT_TRUE(balloons.isEmpty());
}

TEST_F(MainWindowTest, TheStartUpCheckFollowsItsOptionAndBalloonsTheirs) {
    startSite();
    writeBytes(path(u"site/Marvolin.dat"_s), "Marvolin Update\n51\n1.1\nhttp://127.0.0.1/get\n");
    {
        // This program has the start-up check off and is destroyed at the end of the block, before
        // the second one starts.
        auto app = start(siteAddress + u"files/Marvolin.dat"_s, false);
        app->show();
        EXPECT_FALSE(app->updates().running());
    }
    // Without balloons the check still learns the new page; the home page item then opens it.
    auto app = start(siteAddress + u"files/Marvolin.dat"_s, true, false);
    // Showing the window starts the check. The site must see exactly one request even though
    // balloons are off.
    awaitCheck(*app, [&] { app->show(); });
    EXPECT_EQ(siteRequests(), QStringList{u"/files/Marvolin.dat"_s});
    EXPECT_TRUE(balloons.isEmpty());
    EXPECT_EQ(app->vars().BalloonTag, u"UPDATE"_s);
    app->mainWindow().menu().homePage->trigger();
    EXPECT_EQ(urls.opened, QStringList{u"http://127.0.0.1/get"_s});
}

// One row per command of the main window that belongs to the window itself: present under its name, enabled
// as it should be, and its action arriving where it should.
TEST_F(MainWindowTest, EveryCommandOfTheWindowReachesItsPart) {
    startSite();
    // The update file is missing, so N47's check fails with the connection balloon.
    auto app = start(siteAddress + u"files/missing.dat"_s);
    MainForm& window = app->mainWindow();
    QSignalSpy quit(app.get(), &Application::quitRequested);
    auto lastShown = [this] { return prompt.shown.isEmpty() ? QString() : prompt.shown.last(); };
    const QString notFilled = u"Marvolin|Эфир не заполнен! Добавьте аудиозаписи."_s;
    const QString stopQuestion = u"Marvolin|Вы действительно хотите остановить радиоэфир?"_s;
    // The refresh reports the entry on air, not the first one.
    auto fillTheList = [&] {
        QFile::remove(path(u"site.log"_s));
        if (app->onAirList().count() > 0)
            return;
        // The second entry's artist and title contain a space, an ampersand and a question mark,
        // which the expected query below shows percent-encoded.
        app->onAirList().append({{u"/m/a.mp3"_s, u"A"_s, u"a"_s, u"1:00"_s, u"60"_s},
                                 {u"/m/b.mp3"_s, u"AC DC"_s, u"Rock & Roll?"_s, u"2:00"_s, u"120"_s}});
        app->onAirList().setCurrentIndex(1);
    };
    QString modalSeen;
    // The zero-delay timer is queued before the click and runs inside the modal dialog's own loop.
    // It records the dialog's name and closes it, so the click returns. std::exchange empties
    // modalSeen for the next row.
    auto closeModal = [&modalSeen] {
        QTimer::singleShot(0, [&modalSeen] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modalSeen = modal->objectName();
                modal->close();
            }
        });
    };

    // Rows run in order, and the order matters. tbSchedule hides the schedule window miSchedule
    // opened before checking that it opens again, and N3, which requests quitting, comes last.
    const struct {
        const char* name;
        bool enabled;
        std::function<void()> before;  // makes the effect observable
        std::function<bool()> effect;  // true when the action arrived; null: nothing to observe while off air
    } rows[] = {
        {"miRadioURL", false, {}, {}},
        {"N20", true, {}, [&] { return lastShown() == notFilled; }},
        {"sSpeedButton2", true, {}, [&] { return lastShown() == notFilled; }},
        {"N22", true, {}, {}},
        {"sSpeedButton7", true, {}, {}},
        {"N23", true, [&] { prompt.yesNoAnswers = {false}; }, [&] { return lastShown() == stopQuestion; }},
        {"sSpeedButton4", true, [&] { prompt.yesNoAnswers = {false}; }, [&] { return lastShown() == stopQuestion; }},
        {"sSpeedButton3", true, {}, {}},
        {"sSpeedButton5", true, {}, {}},
        {"N1",
         true,
         {},
         [&] {
             // Errors.txt holds the same error once an hour; the events window shows the answer to each try.
             const auto& shown = app->logsWindow().rows().rows();
             return readUtf8(path(u"Errors.txt"_s)).count(u"Не удалось загрузить базу данных"_s) == 1 &&
                    std::any_of(shown.begin(), shown.end(), [](const LogRowsModel::Row& row) {
                        return row.text.contains(u"Не удалось загрузить базу данных"_s);
                    });
         }},
        {"N11", true, {}, [&] { return topLevel(u"ClientsF"_s)->isVisible(); }},
        {"miSchedule", true, {}, [&] { return topLevel(u"ScheduleForm"_s)->isVisible(); }},
        {"tbSchedule", true, [&] { topLevel(u"ScheduleForm"_s)->hide(); },
         [&] { return topLevel(u"ScheduleForm"_s)->isVisible(); }},
        {"N31", true, {}, [&] { return app->logsWindow().isVisible(); }},
        {"nSettingsShow", true, [&] { closeModal(); }, [&] { return std::exchange(modalSeen, {}) == u"SettingsF"_s; }},
        {"sSpeedButton9", true, [&] { closeModal(); }, [&] { return std::exchange(modalSeen, {}) == u"SettingsF"_s; }},
        {"N45", true, {}, [&] { return urls.opened == QStringList{QString::fromLatin1(HomePageURL)}; }},
        {"N47",
         true,
         {},
         [&] {
             // Waits for the check to end before comparing, since the failure balloon arrives only
             // then.
             return QTest::qWaitFor([&] { return !app->updates().running(); }, 20000) &&
                    balloons == QStringList{u"Ошибка обновления|Не удалось подключиться к серверу.|1"_s};
         }},
        {"N44",
         true,
         {},
         [&] {
             return lastShown() ==
                    u"Marvolin|Marvolin 1.0 Build 50\r\n\nСайт: https://marvolin.example.com/  "
                    u"Почта: support@marvolin.example.com\n\n© Команда Marvolin, 2024–2026"_s;
         }},
        {"ToolButton7", true, fillTheList,
         [&] {
             // Up to 20 seconds are allowed for the two requests the refresh makes, file
             // information first and then listener status.
             return QTest::qWaitFor([&] { return siteRequests().size() >= 2; }, 20000) &&
                    siteRequests() == QStringList{u"/radio/fileinfo.php?artist=AC%20DC&title=Rock%20%26%20Roll%3F"_s,
                                                  u"/radio/status.php?listencount=1"_s};
         }},
        {"N28", true, fillTheList,
         [&] {
             return QTest::qWaitFor([&] { return siteRequests().size() >= 2; }, 20000) &&
                    siteRequests().first().startsWith(u"/radio/fileinfo.php?artist=AC%20DC&"_s);
         }},
        {"N3", true, {}, [&] { return quit.count() == 1; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromLatin1(row.name);
        // A name is looked up as a button first and as an action only when no button has it.
        // Disabled rows check only that state and go no further.
        auto* button = window.findChild<QAbstractButton*>(name);
        QAction* action = button ? nullptr : window.findChild<QAction*>(name);
        ASSERT_TRUE(button || action);
        EXPECT_EQ(button ? button->isEnabled() : action->isEnabled(), row.enabled);
        if (!row.enabled)
            continue;
        if (row.before)
            row.before();
        button ? button->click() : action->trigger();
        if (row.effect) {
            EXPECT_TRUE(row.effect());
        }
    }
}

TEST_F(MainWindowTest, TheWindowStartsWithItsHintsPicturesAndRussianTimes) {
    auto app = start(siteAddress);
    MainForm& window = app->mainWindow();
    const struct {
        const char* name;
        const char* hint;
    } hints[] = {{"sSpeedButton2", "Запустить радио"},
                 {"sSpeedButton7", "Приостановить воспроизведение"},
                 {"sSpeedButton4", "Остановить радио"},
                 {"sSpeedButton3", "Переключить на предыдущий трек"},
                 {"sSpeedButton5", "Переключить на следующий трек"},
                 {"sImage2", "Переключить на предыдущий трек"},
                 {"sImage3", "Переключить на следующий трек"}};
    for (const auto& h : hints) {
        const QWidget* control = window.findChild<QWidget*>(QString::fromLatin1(h.name));
        ASSERT_TRUE(control) << h.name;
        EXPECT_EQ(control->toolTip(), QString::fromUtf8(h.hint)) << h.name;
        // Only a control that is not a button and has no accessible name fails, so the two
        // pictures that switch tracks must carry names.
        EXPECT_FALSE(control->accessibleName().isEmpty() && !qobject_cast<const QAbstractButton*>(control))
            << h.name << ": a picture that acts is named for accessibility tools";
    }
    const struct {
        const char* name;
        int picture;
        const char* text;
    } pictures[] = {{"iCurKbps", -1, ""}, {"iCurkHz", -1, ""}, {"iRadioStatusPlay", 2, ""}};  // nothing loaded
    for (const auto& p : pictures) {
        auto* label = window.findChild<QLabel*>(QString::fromLatin1(p.name));
        EXPECT_EQ(label->property("picture").toInt(), p.picture) << p.name;
        EXPECT_EQ(label->text(), QString::fromLatin1(p.text)) << p.name;
    }

    // Opening the library fails here and logs a line. The first row's time must look like
    // 31.12.2024 9:05:07: two-digit day and month, four-digit year, one- or two-digit hour.
    window.menu().showEvents->trigger();
    app->mainWindow().menu().openLibrary->trigger();
    ASSERT_GE(app->logsWindow().rows().rowCount(), 1);
    const QRegularExpression russianTime(u"^\\d\\d\\.\\d\\d\\.\\d{4} \\d{1,2}:\\d\\d:\\d\\d$"_s);
    EXPECT_TRUE(russianTime.match(app->logsWindow().rows().rows()[0].time).hasMatch())
        << app->logsWindow().rows().rows()[0].time.toStdString();
}

TEST_F(MainWindowTest, TheEventsWindowOpensAtTheNewestEntry) {
    auto app = start(siteAddress);
    const MainMenu& menu = app->mainWindow().menu();
    LogsForm& logs = app->logsWindow();
    auto* view = logs.findChild<QTableView*>(u"lvLogs"_s);
    ASSERT_TRUE(view);
    auto shown = [view](int row) {
        return view->viewport()->rect().intersects(view->visualRect(view->model()->index(row, 0)));
    };
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        // Sixty failed openings make enough rows to scroll. On opening, the newest row must come
        // into view and the first must not. sButton1 is clicked before the second pass, which
        // checks that opening again also lands at the newest row.
        for (int i = 0; i < 60; ++i)
            menu.openLibrary->trigger();  // each fails and logs a line
        menu.showEvents->trigger();
        const int newest = logs.rows().rowCount() - 1;
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown(newest); }, 5000));
        EXPECT_FALSE(shown(0));
        logs.findChild<QPushButton*>(u"sButton1"_s)->click();
    }
}

// Whatever acts in the window can be named by screen readers and reached without a mouse.
TEST_F(MainWindowTest, EveryActingControlHasANameForScreenReaders) {
    auto app = start(siteAddress);
    MainForm& window = app->mainWindow();
    // Buttons with no object name, Qt's own helpers and disabled ones are skipped. A button
    // without text must have an accessible name equal to its tooltip.
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        // Qt's own helpers ("qt_" names) name themselves.
        if (button->objectName().isEmpty() || button->objectName().startsWith(u"qt_"_s) || !button->isEnabled())
            continue;
        EXPECT_FALSE(button->text().isEmpty() && button->accessibleName().isEmpty())
            << button->objectName().toStdString();
        if (button->text().isEmpty()) {
            EXPECT_EQ(button->accessibleName(), button->toolTip()) << button->objectName().toStdString();
        }
    }
    // Every clickable label needs text or an accessible name, and must take focus from Tab.
    for (ClickableLabel* label : window.findChildren<ClickableLabel*>()) {
        EXPECT_FALSE(label->text().isEmpty() && label->accessibleName().isEmpty()) << label->objectName().toStdString();
        EXPECT_TRUE(label->focusPolicy() & Qt::TabFocus) << label->objectName().toStdString();
    }
    EXPECT_EQ(window.findChild<QLabel*>(u"iRadioStatusPlay"_s)->accessibleName(), u"Остановлено"_s);

    // The track index label shows the entry on air from the keyboard too.
    app->onAirList().append(
        {{u"/m/a.mp3"_s, u"A"_s, u"a"_s, u"1:00"_s, u"60"_s}, {u"/m/b.mp3"_s, u"B"_s, u"b"_s, u"1:00"_s, u"60"_s}});
    // The entry on air is row 1 and the selection row 0; Space on the track index label must move
    // the selection to the entry on air.
    app->onAirList().setCurrentIndex(1);
    app->onAirList().setSelected(0);
    QTest::keyClick(window.top().nowPlaying.trackIndex, Qt::Key_Space);
    EXPECT_EQ(app->onAirList().selected(), 1);
}

TEST_F(MainWindowTest, LongTrackTextsNeverWidenTheWindow) {
    auto app = start(siteAddress);
    MainForm& window = app->mainWindow();
    // The repeated text is far wider than the screen. At both sizes the window's minimum width
    // stays within 1024 and the resize is kept, while the label's text stays whole rather than cut
    // short.
    const QString longText =
        u"Очень длинное имя исполнителя - очень длинное название трека :: MP3 :: 3:00 :: 320 kbps "_s.repeated(4);
    for (const char* name : {"lCurPlayFile", "lPrevTrackName", "lPrevTrackInfo", "lNextTrackName", "lNextTrackInfo"})
        window.findChild<QLabel*>(QString::fromLatin1(name))->setText(longText);
    for (const QSize size : {QSize(1024, 700), QSize(1920, 1080)}) {
        window.resize(size);
        EXPECT_LE(window.minimumSizeHint().width(), 1024);
        EXPECT_EQ(window.size(), size);
    }
    EXPECT_EQ(window.findChild<QLabel*>(u"lCurPlayFile"_s)->text(), longText) << "the whole text stays readable";
}

TEST(RussianTexts, StandardButtonsReadRussian) {
    // The default locale is saved here and restored at the end. The translator speakRussian
    // returns is removed and deleted by the test, so no other test runs in Russian.
    const QLocale before;
    QTranslator* translator = speakRussian(*qApp);
    ASSERT_NE(translator, nullptr) << "Qt's Russian translations come with the set-up";
    EXPECT_EQ(QLocale().language(), QLocale::Russian);
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel |
                         QDialogButtonBox::Open);
    const struct {
        QDialogButtonBox::StandardButton button;
        const char* text;
    } buttons[] = {{QDialogButtonBox::Yes, "Да"},
                   {QDialogButtonBox::No, "Нет"},
                   {QDialogButtonBox::Cancel, "Отмена"},
                   {QDialogButtonBox::Open, "Открыть"}};
    for (const auto& b : buttons)
        EXPECT_EQ(box.button(b.button)->text().remove(u'&'), QString::fromUtf8(b.text));
    QCoreApplication::removeTranslator(translator);
    delete translator;
    QLocale::setDefault(before);
}

}  // namespace

#include "main_window_test.moc"
