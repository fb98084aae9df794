// The real program, started as a desktop session would start it and ended with SIGTERM.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/ports.h"
#include "tests/support/private_bus.h"

using namespace Qt::StringLiterals;

namespace {

TEST(ProgramProcess, SigtermEndsTheProgramInOrderAndSavesTheSettings) {
    QTemporaryDir dir;
    const QString program = QDir(dir.path()).filePath(u"marvolin"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(MARVOLIN_PROGRAM), program));
    ASSERT_TRUE(QFile::copy(QStringLiteral(MARVOLIN_EMPTY_DATABASE), QDir(dir.path()).filePath(u"DB.mdb"_s)));
    // The start-up update check goes to a local address where nothing answers. Lines end in LF here, in CR LF
    // once the program has saved the file.
    writeBytes(QDir(dir.path()).filePath(u"settings.ini"_s),
               "[tabConnection]\nePort=8000\n[sGroupBox3]\nUpdateURL=http://127.0.0.1:" +
                   QByteArray::number(freePort()) + "/Marvolin.dat\n");

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, {});
    ASSERT_TRUE(process.waitForStarted(10000));

    const QString log = QDir(dir.path()).filePath(u"Log.txt"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(log); }, 30000));
    QTest::qWait(500);  // let the event loop start
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);

    EXPECT_TRUE(readUtf8(QDir(dir.path()).filePath(u"settings.ini"_s)).startsWith(u"[tabConnection]\r\n"_s));
    const QStringList lines = readUtf8(log).split(u"\r\n"_s, Qt::SkipEmptyParts);
    const QStringList expected{u"База данных закрыта"_s, u"База данных загружена"_s, u"Получение списка IP-адресов"_s,
                               u"База данных закрыта"_s};
    ASSERT_EQ(lines.size(), expected.size()) << readUtf8(log).toStdString();
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(
            QRegularExpression(u"^\\[.+ .+\\] Event \\(0\\) "_s + expected[i] + u'$').match(lines[i]).hasMatch())
            << lines[i].toStdString();
}

// On air the desktop's request to end is not met with a question (which would hold the program open): the air
// stops and the program ends.
TEST(ProgramProcess, SigtermOnAirStopsTheAirWithoutAsking) {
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
    ASSERT_TRUE(process.waitForFinished(30000)) << "waiting for an answer";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    if (onAir) {
        EXPECT_TRUE(readUtf8(log).contains(u"Радиостанция остановлена"_s)) << readUtf8(log).toStdString();
    }
}

}  // namespace
