// The real program left alone: it goes on air by itself, skips dead air, tells the operator through the
// desktop's notification service when there is no tray, and keeps its autostart entry as the option says.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/notification_service.h"
#include "tests/support/ports.h"
#include "tests/support/private_bus.h"

using namespace Qt::StringLiterals;

namespace {

class AirWatchProgram : public ::testing::Test {
protected:
    // Each test runs its own copy of the program and an empty database in a fresh temporary
    // directory, and the test then reads the log, playlist and settings files beside that copy.
    AirWatchProgram() {
        EXPECT_TRUE(QFile::copy(QStringLiteral(MARVOLIN_PROGRAM), path(u"marvolin"_s)));
        EXPECT_TRUE(QFile::copy(QStringLiteral(MARVOLIN_EMPTY_DATABASE), path(u"DB.mdb"_s)));
    }
    // Kills a program left running after a failed assertion, so no process outlives the test.
    ~AirWatchProgram() override {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    // Joins the event log and the error log, so a wait can match a line from either one and a
    // failure prints both.
    QString logText() const { return readUtf8(path(u"Log.txt"_s)) + readUtf8(path(u"Errors.txt"_s)); }

    bool launch(const QString& busAddress) {
        // Removing the old log first means the wait below succeeds only once this start writes a
        // new one.
        QFile::remove(path(u"Log.txt"_s));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform, the private bus and a temporary XDG_CONFIG_HOME keep the program
        // away from the real display, session bus and autostart folder.
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, busAddress);
        env.insert(u"XDG_CONFIG_HOME"_s, config.path());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(path(u"marvolin"_s), {});
        return process.waitForStarted(10000) &&
               QTest::qWaitFor([this] { return QFile::exists(path(u"Log.txt"_s)); }, 30000);
    }
    bool terminate() {
        process.terminate();
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    QTemporaryDir config;
    QProcess process;

private:
    QTemporaryDir m_dir;
};

TEST_F(AirWatchProgram, ItGoesOnAirAloneSkipsDeadAirTellsTheDesktopAndKeepsItsAutostartEntry) {
    const QString silent = path(u"silent.mp3"_s);
    const QString music = path(u"music.mp3"_s);
    // Makes two 30-second tones, the first at zero amplitude so that it is silent.
    makeTone(silent, {.seconds = 30, .kbps = 64, .amplitude = 0});
    makeTone(music, {.seconds = 30, .kbps = 64});
    // Writes the playlist the program starts from: a first line of 0, then one line per track with
    // its path and fields separated by '|'.
    writeBytes(path(u"LastPlaylist.mvpl"_s),
               "0\r\n" + silent.toUtf8() + "|A|silent|0:30|30|\r\n" + music.toUtf8() + "|A|music|0:30|30|\r\n");
    const int port = freePort();
    writeBytes(path(u"settings.ini"_s), "[tabConnection]\nePort=" + QByteArray::number(port) +
                                            "\nrbSelectIP=0\nrbIPCustom=1\neMyCustomIP=127.0.0.1\n"
                                            "[sGroupBox3]\nchCheckUpdates=0\n[tabIntegration]\nchUseIntegration=0\n"
                                            "[tabAir]\nchStartOnAir=1\nchAutostart=1\neSilenceSeconds=2\n");
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    NotificationService service(bus.address);
    ASSERT_TRUE(service.ready);
    ASSERT_TRUE(launch(bus.address));

    // On air with no command: a listener hears the stream.
    ASSERT_TRUE(QTest::qWaitFor([this] { return logText().contains(u"Радиостанция запущена"_s); }, 30000))
        << logText().toStdString();
    QProcess curl;
    // curl gives up after 3 seconds, so getting more than 16000 bytes in that time shows audio is
    // already flowing.
    curl.start(u"curl"_s, {u"-s"_s, u"--max-time"_s, u"3"_s, u"-o"_s, path(u"heard.mp3"_s),
                           u"http://127.0.0.1:"_s + QString::number(port) + u"/"_s});
    ASSERT_TRUE(curl.waitForFinished(20000));
    EXPECT_GT(readBytes(path(u"heard.mp3"_s)).size(), 16000);

    // The silent track is skipped after its seconds, logged with its file, and the desktop is told.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logText().contains(u"Смена трека на "_s + music); }, 30000))
        << logText().toStdString();
    EXPECT_TRUE(logText().contains(u"Тишина в эфире 2 с: "_s + silent));
    // The test service records each notification it receives, and the check passes on any body
    // that starts with the silence text.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QJsonObject& shown : service.received())
                if (shown[u"body"_s].toString().startsWith(u"Тишина в эфире"_s))
                    return true;
            return false;
        },
        10000));

    // The autostart entry lands under the temporary config home, and its Exec line must name this
    // copy of the program.
    const QString entry = config.path() + u"/autostart/marvolin.desktop"_s;
    EXPECT_TRUE(readUtf8(entry).contains(u"\nExec="_s + path(u"marvolin"_s) + u'\n')) << readUtf8(entry).toStdString();
    ASSERT_TRUE(terminate());
    EXPECT_FALSE(QFile::exists(path(u"OnAir.txt"_s))) << "a clean stop leaves no marker";

    // The option off: the entry goes at the next start.
    QString settings = readUtf8(path(u"settings.ini"_s));
    ASSERT_TRUE(settings.contains(u"chAutostart=1"_s));
    // With start-on-air also off, the second run only has to start and remove the entry.
    settings.replace(u"chAutostart=1"_s, u"chAutostart=0"_s).replace(u"chStartOnAir=1"_s, u"chStartOnAir=0"_s);
    writeBytes(path(u"settings.ini"_s), settings.toUtf8());
    ASSERT_TRUE(launch(bus.address));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(entry); }, 10000));
    ASSERT_TRUE(terminate());
}

}  // namespace
