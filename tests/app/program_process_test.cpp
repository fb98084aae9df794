// The real program, started as a desktop session would start it and ended with SIGTERM.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>

#include "services/secrets.h"
#include "station/playlist_file.h"
#include "tests/support/files.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/ports.h"
#include "tests/support/private_bus.h"

using namespace Qt::StringLiterals;

namespace {

// A copy of the program in a folder of its own, with the settings a test gives; its start-up update check goes
// to a local address where nothing answers. Lines end in LF here, in CR LF once the program has saved the file.
class ProgramRun {
public:
    // The test's settings come first and the update group is appended after them, so a saved file
    // that still starts with the test's first group shows the order was kept.
    explicit ProgramRun(const QByteArray& settings) {
        EXPECT_TRUE(QFile::copy(QStringLiteral(MARVOLIN_PROGRAM), path(u"marvolin"_s)));
        EXPECT_TRUE(QFile::copy(QStringLiteral(MARVOLIN_EMPTY_DATABASE), path(u"DB.mdb"_s)));
        writeBytes(path(u"settings.ini"_s), settings + "[sGroupBox3]\nUpdateURL=http://127.0.0.1:" +
                                                QByteArray::number(freePort()) + "/Marvolin.dat\n");
    }
    // A test that stops early can leave the process running; killing it here stops it outliving
    // the temporary folder.
    ~ProgramRun() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    // Starts without waiting for the log. The offscreen platform lets it run with no display, and
    // a given bus address points its session bus at a private one. Standard error goes to the
    // test's output. The result is true once the process has started, within ten seconds.
    bool launch(const QString& busAddress = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        if (!busAddress.isEmpty())
            env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, busAddress);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(path(u"marvolin"_s), {});
        return process.waitForStarted(10000);
    }

    // Starts it and waits until it has opened its log, so its event loop is about to run.
    bool start(const QString& busAddress = {}) {
        QFile::remove(path(u"Log.txt"_s));  // a log of an earlier run would say nothing of this one
        if (!launch(busAddress))
            return false;
        // The log appearing marks a completed start-up, and the extra half second lets the event
        // loop begin before the test acts. No log within 30 seconds returns false.
        const bool logged = QTest::qWaitFor([this] { return QFile::exists(path(u"Log.txt"_s)); }, 30000);
        QTest::qWait(500);
        return logged;
    }

    // SIGTERM; whether it ended normally within `ms`.
    bool terminate(int ms) {
        process.terminate();
        // A crash, a non-zero exit code or a timeout all count as failure.
        return process.waitForFinished(ms) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    // The log is written with CR LF line ends; empty lines are dropped.
    QStringList logLines() const { return readUtf8(path(u"Log.txt"_s)).split(u"\r\n"_s, Qt::SkipEmptyParts); }

    QProcess process;

private:
    QTemporaryDir m_dir;
};

TEST(ProgramProcess, SigtermEndsTheProgramInOrderAndSavesTheSettings) {
    ProgramRun program("[tabConnection]\nePort=8000\n");
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.terminate(30000));

    // The saved settings use CR LF and still begin with the test's group, so the program wrote the
    // file back on SIGTERM.
    EXPECT_TRUE(readUtf8(program.path(u"settings.ini"_s)).startsWith(u"[tabConnection]\r\n"_s));
    const QStringList lines = program.logLines();
    // Exactly four log lines in this order: database closed, loaded, listing IP addresses, closed
    // again. Each must be a bracketed time stamp containing a space, then "Event (0)", then the
    // message.
    const QStringList expected{u"База данных закрыта"_s, u"База данных загружена"_s, u"Получение списка IP-адресов"_s,
                               u"База данных закрыта"_s};
    ASSERT_EQ(lines.size(), expected.size()) << lines.join(u'\n').toStdString();
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(
            QRegularExpression(u"^\\[.+ .+\\] Event \\(0\\) "_s + expected[i] + u'$').match(lines[i]).hasMatch())
            << lines[i].toStdString();
}

TEST(ProgramProcess, APluginThatEndedTheProgramWhileLoadingIsLeftOutAtTheNextStart) {
    ProgramRun program("[tabConnection]\nePort=8000\n");
    ASSERT_TRUE(QDir(program.path(QString())).mkpath(u"BBplugin"_s));
    const QString plugin = program.path(u"BBplugin/crash.so"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(MARVOLIN_CRASHING_PLUGIN), plugin));
    // The first run crashes on the plugin and leaves a .loading file beside it. The second run
    // must name that plugin in Errors.txt and then end normally on SIGTERM.
    ASSERT_TRUE(program.launch());
    ASSERT_TRUE(program.process.waitForFinished(30000));
    EXPECT_EQ(program.process.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(QFile::exists(plugin + u".loading"_s));

    ASSERT_TRUE(program.launch());
    const QString told = u"Визуальный модуль \""_s + plugin + u"\" не загружен: программа завершилась аварийно"_s;
    EXPECT_TRUE(QTest::qWaitFor([&] { return readUtf8(program.path(u"Errors.txt"_s)).contains(told); }, 30000));
    EXPECT_TRUE(program.terminate(30000));
}

TEST(ProgramProcess, TheListenerLimitIsKeptAcrossARestart) {
    // Both runs share one folder, so the second reads the settings the first one saved, and 2500
    // must survive both saves.
    ProgramRun program("[ClientsF]\neMaxUsers=2500\n");
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.terminate(30000));
        EXPECT_TRUE(readUtf8(program.path(u"settings.ini"_s)).contains(u"[ClientsF]\r\neMaxUsers=2500\r\n"_s))
            << "run " << run;
    }
}

// The station's media-player face on the private bus.
class Mpris {
public:
    // The connection name lets the destructor close exactly this connection, so a later Mpris in
    // the same test run opens a fresh one.
    explicit Mpris(const QString& address) : m_bus(QDBusConnection::connectToBus(address, u"mpris-test"_s)) {}
    ~Mpris() { QDBusConnection::disconnectFromBus(u"mpris-test"_s); }

    // A property of the player, or an invalid value when no answer came within `ms`.
    QVariant property(const QString& name, int ms) {
        // Calls Properties.Get for a Player property. An error reply, a timeout or a reply without
        // arguments all give an invalid QVariant, which the tests read as "not answering". A valid
        // answer comes wrapped in a D-Bus variant and is unwrapped.
        QDBusMessage get =
            QDBusMessage::createMethodCall(kService, kPath, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
        get << u"org.mpris.MediaPlayer2.Player"_s << name;
        const QDBusMessage reply = m_bus.call(get, QDBus::Block, ms);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }
    void command(const QString& name) {
        // Calls a Player method with no arguments and ignores the reply, blocking up to five
        // seconds.
        m_bus.call(QDBusMessage::createMethodCall(kService, kPath, u"org.mpris.MediaPlayer2.Player"_s, name),
                   QDBus::Block, 5000);
    }

private:
    static inline const QString kService = u"org.mpris.MediaPlayer2.marvolin"_s;
    static inline const QString kPath = u"/org/mpris/MediaPlayer2"_s;
    QDBusConnection m_bus;
};

TEST(ProgramProcess, ThousandsOfListenersComingAndGoingLeaveTheProgramAnsweringAndEndingOnTime) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    const uint16_t port = freePort();
    ProgramRun program("[tabConnection]\nePort=" + QByteArray::number(port) +
                       "\ncbMyIPAdress=0\nrbSelectIP=0\nrbIPCustom=1\neMyCustomIP=127.0.0.1\n"
                       "[tabIntegration]\nchUseIntegration=0\n[ClientsF]\neMaxUsers=10000\n");
    const QString tone = program.path(u"tone.mp3"_s);
    makeTone(tone, {.seconds = 120, .frequency = 440});
    ASSERT_TRUE(
        SavePlaylist(program.path(u"LastPlaylist.mvpl"_s), {{tone, u"Тон"_s, u"Ля"_s, u"2:00"_s, u"120"_s}}, 0));
    ASSERT_TRUE(program.start(bus.address));
    Mpris mpris(bus.address);
    // The first wait needs only an answer of any kind, as the player may not be on the bus yet.
    // Play is sent after it, then the status must become Playing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return mpris.property(u"PlaybackStatus"_s, 1000).isValid(); }, 20000));
    mpris.command(u"Play"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mpris.property(u"PlaybackStatus"_s, 1000) == u"Playing"_s; }, 20000));

    const int slots = 3000;
    QProcess crowd;
    crowd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The crowd script gets the port, the slot count and 12.
    crowd.start(u"python3"_s, {QStringLiteral(MARVOLIN_TESTS_DIR "/support/listener_crowd.py"), QString::number(port),
                               QString::number(slots), u"12"_s});
    ASSERT_TRUE(crowd.waitForStarted(10000));
    // Asked every half second while they come and go, and a few times after: it answers within a second each time.
    int asked = 0;
    int unanswered = 0;
    // At most 120 asks, half a second apart: about a minute plus the time of each call. The loop
    // ends early once the crowd has exited, and each ask must be answered within one second.
    for (int i = 0; i < 120 && crowd.state() != QProcess::NotRunning; ++i, ++asked) {
        unanswered += !mpris.property(u"PlaybackStatus"_s, 1000).isValid();
        QTest::qWait(500);
    }
    // If the loop ran out first, the crowd has up to 30 more seconds to finish before its output
    // is read.
    ASSERT_TRUE(crowd.state() == QProcess::NotRunning || crowd.waitForFinished(30000));
    const QString result = QString::fromLatin1(crowd.readAllStandardOutput()).trimmed();
    // Four more asks after the crowd is gone check that the program still answers once the
    // connections have closed.
    for (int i = 0; i < 4; ++i, ++asked) {
        unanswered += !mpris.property(u"PlaybackStatus"_s, 1000).isValid();
        QTest::qWait(500);
    }
    EXPECT_EQ(unanswered, 0) << "of " << asked << "; the listeners: " << result.toStdString();
    std::cout << "listeners: " << result.toStdString() << ", MPRIS asked " << asked << " times\n";
    const QStringList figures = result.split(u' ');
    // The crowd prints ten space-separated figures. Figure 1 must reach the slot count, and figure
    // 5 must be zero, which the message reads as refusals.
    ASSERT_EQ(figures.size(), 10) << result.toStdString();
    EXPECT_GE(figures[1].toInt(), slots) << result.toStdString();
    EXPECT_EQ(figures[5].toInt(), 0) << "none refused below the limit: " << result.toStdString();

    // Five seconds here, against thirty in the quieter tests: even just after the crowd, SIGTERM
    // must end it promptly.
    EXPECT_TRUE(program.terminate(5000)) << "SIGTERM ends it within five seconds";
    const QString log = program.logLines().join(u'\n');
    EXPECT_TRUE(log.contains(u"Подключение нового слушателя 127.0.0.1:"_s));
    EXPECT_TRUE(log.contains(u"Подключение нового слушателя с адреса 127.0.0.1 (повторов: "_s));
}

// A jingle folder after every two tracks: the log shows each firing and the cadence of the track changes.
TEST(ProgramProcess, AJingleFolderAfterEveryTwoTracksShowsItsCadenceInTheLog) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    ProgramRun program("[tabConnection]\nePort=" + QByteArray::number(freePort()) +
                       "\ncbMyIPAdress=0\nrbSelectIP=0\nrbIPCustom=1\neMyCustomIP=127.0.0.1\n"
                       "[tabIntegration]\nchUseIntegration=0\n");
    // Three one-second songs and two 0.4-second jingles keep the cycle short; each song has its
    // own title and frequency.
    std::vector<PlaylistEntry> songs;
    for (int i = 0; i < 3; ++i) {
        const QString file = program.path(u"song%1.mp3"_s.arg(i));
        makeTone(file, {.seconds = 1, .frequency = 440.0 + 110 * i});
        songs.push_back({file, u"Тон"_s, u"Песня %1"_s.arg(i), u"0:01"_s, u"1"_s});
    }
    ASSERT_TRUE(SavePlaylist(program.path(u"LastPlaylist.mvpl"_s), songs, 0));
    ASSERT_TRUE(QDir(program.path({})).mkdir(u"jingles"_s));
    for (int i = 0; i < 2; ++i)
        makeTone(program.path(u"jingles/id%1.mp3"_s.arg(i)), {.seconds = 0.4, .frequency = 1200.0 + 200 * i});
    // Event1 fires after every two tracks and plays from the jingle folder.
    writeBytes(program.path(u"Schedule.ini"_s),
               "[Event1]\nKind=EveryTracks\nValue=2\nSource=" + program.path(u"jingles"_s).toUtf8() + "\n");

    ASSERT_TRUE(program.start(bus.address));
    Mpris mpris(bus.address);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mpris.property(u"PlaybackStatus"_s, 1000).isValid(); }, 20000));
    mpris.command(u"Play"_s);
    // Counts log lines naming the schedule event; four firings give enough cycles to check the
    // pattern.
    const auto firings = [&] { return program.logLines().join(u'\n').count(u"Расписание: Event1 "_s); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return firings() >= 4; }, 40000));
    EXPECT_TRUE(program.terminate(10000));

    // Each track-change line becomes J when it names a file under the jingle folder, else S.
    QString cadence;
    for (const QString& line : program.logLines())
        if (line.contains(u"Смена трека на "_s))
            cadence += line.contains(program.path(u"jingles/"_s)) ? u'J' : u'S';
    // SSJSSJSSJ is two songs and a jingle, three times over. For exactly that string, 6 S and 3 J,
    // the J count is half the S count.
    EXPECT_TRUE(cadence.startsWith(u"SSJSSJSSJ"_s)) << cadence.toStdString();
    EXPECT_EQ(cadence.count(u'J'), cadence.count(u'S') / 2) << cadence.toStdString();
    // The test needs at least as many firings as jingle changes; a firing logged just before
    // SIGTERM may have no jingle after it.
    EXPECT_GE(firings(), cadence.count(u'J'));
}

// On air the desktop's request to end is not met with a question (which would hold the program open): the air
// stops and the program ends.
TEST(ProgramProcess, SigtermOnAirStopsTheAirWithoutAsking) {
    // Builds its run by hand rather than with ProgramRun. The update check is switched off instead
    // of pointed at a dead address, and the playlist is written directly.
    QTemporaryDir dir;
    const QString program = QDir(dir.path()).filePath(u"marvolin"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(MARVOLIN_PROGRAM), program));
    const QString tone = QDir(dir.path()).filePath(u"tone.mp3"_s);
    makeTone(tone, {.seconds = 30});
    writeBytes(QDir(dir.path()).filePath(u"LastPlaylist.mvpl"_s), "0\r\n" + tone.toUtf8() + "|A|a|0:30|30|\r\n");
    writeBytes(QDir(dir.path()).filePath(u"settings.ini"_s),
               "[tabConnection]\nePort=" + QByteArray::number(freePort()) +
                   "\n[sGroupBox3]\nchCheckUpdates=0\n[tabIntegration]\nchUseIntegration=0\n");

    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.address);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, {});
    ASSERT_TRUE(process.waitForStarted(10000));

    // The station starts as a media key would start it.
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, u"client"_s);
    const QString log = QDir(dir.path()).filePath(u"Log.txt"_s);
    // Play is sent again on every poll, as the player may not be on the bus at first. The wait
    // ends once the log says the station has started.
    const bool onAir = QTest::qWaitFor(
        [&] {
            client.call(
                QDBusMessage::createMethodCall(u"org.mpris.MediaPlayer2.marvolin"_s, u"/org/mpris/MediaPlayer2"_s,
                                               u"org.mpris.MediaPlayer2.Player"_s, u"Play"_s),
                QDBus::Block, 1000);
            return readUtf8(log).contains(u"Радиостанция запущена"_s);
        },
        30000);
    QDBusConnection::disconnectFromBus(u"client"_s);
    EXPECT_TRUE(onAir) << readUtf8(log).toStdString();
    process.terminate();
    // A question held open would keep the program running, so a timeout here means it asked
    // instead of ending.
    ASSERT_TRUE(process.waitForFinished(30000)) << "waiting for an answer";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    // The stop message is looked for only when the station did get on air.
    if (onAir) {
        EXPECT_TRUE(readUtf8(log).contains(u"Радиостанция остановлена"_s)) << readUtf8(log).toStdString();
    }
}

// Runs a test script of tests/support with the system's Python (the one with Selenium); its output goes to the
// test's, and it must end well within `ms`.
bool runScript(const QString& script, const QStringList& arguments, int ms) {
    QProcess python;
    // The script's standard error and output are merged and printed together after it ends.
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start(u"/usr/bin/python3"_s,
                 QStringList{QStringLiteral(MARVOLIN_TESTS_DIR "/support/") + script} + arguments);
    // A failed start skips waitForFinished. A script still running after `ms` is killed, and only
    // a normal exit with code 0 counts.
    const bool ended = python.waitForStarted(10000) && python.waitForFinished(ms);
    std::cout << python.readAll().toStdString();
    if (!ended)
        python.kill();
    return ended && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

// The station on the web: a listener's browser and a co-host's, then plain HTTP clients that try what they should
// not, while the station is on air with titles that try to break out of the pages.
TEST(ProgramProcess, TheListenerPageAndTheRemoteControlInABrowserAndOverPlainHttp) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    const uint16_t port = freePort();
    const QString password = u"секрет 7"_s;
    // The settings hold only hashPassword's result for a password with a space and Cyrillic
    // letters, so the plain text should never appear in the file.
    ProgramRun program("[tabConnection]\nePort=" + QByteArray::number(port) +
                       "\ncbMyIPAdress=0\nrbSelectIP=0\nrbIPCustom=1\neMyCustomIP=127.0.0.1\n"
                       "[tabIntegration]\nchUseIntegration=0\n[tabWeb]\nchRemoteControl=1\neRemotePassword=" +
                       hashPassword(password).toUtf8() + "\n");
    // Titles with a script tag, quotes, an ampersand and apostrophes, which the pages must show
    // without breaking out of their markup.
    const QStringList titles{u"Ля <script>alert(\"x\")</script>"_s, u"Ми \"кавычки\" & 'апострофы'"_s, u"До"_s};
    std::vector<PlaylistEntry> entries;
    for (int i = 0; i < titles.size(); ++i) {
        const QString tone = program.path(u"tone%1.mp3"_s.arg(i));
        makeTone(tone, {.seconds = 8, .frequency = 440.0 + 100.0 * i});
        entries.push_back({tone, u"Тон"_s, titles[i], u"0:08"_s, u"8"_s});
    }
    ASSERT_TRUE(SavePlaylist(program.path(u"LastPlaylist.mvpl"_s), entries, 0));
    ASSERT_TRUE(program.start(bus.address));
    Mpris mpris(bus.address);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mpris.property(u"PlaybackStatus"_s, 1000).isValid(); }, 20000));
    mpris.command(u"Play"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mpris.property(u"PlaybackStatus"_s, 1000) == u"Playing"_s; }, 20000));

    // Both scripts get the port and the plain password, and the browser script also gets the log
    // path. Each has two minutes.
    EXPECT_TRUE(runScript(u"web_browser.py"_s, {QString::number(port), password, program.path(u"Log.txt"_s)}, 120000));
    EXPECT_TRUE(runScript(u"web_http.py"_s, {QString::number(port), password}, 120000));
    EXPECT_TRUE(program.terminate(10000));
    const QString log = program.logLines().join(u'\n');
    // After the run the plain password must be absent from log and settings, and the log must
    // record a wrong password from 127.0.0.1.
    EXPECT_FALSE(log.contains(password)) << "the password is never logged";
    EXPECT_FALSE(readUtf8(program.path(u"settings.ini"_s)).contains(password)) << "nor stored";
    EXPECT_TRUE(log.contains(u"Веб-управление: неверный пароль с адреса 127.0.0.1"_s));
}

}  // namespace
