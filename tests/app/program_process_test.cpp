// The real program, started as a desktop session would start it and ended with SIGTERM.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/ports.h"

using namespace Qt::StringLiterals;

namespace {

// A program folder of its own, as the build lays it out, with the program ready to start.
class ProgramProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::copy(QStringLiteral(MARVOLIN_PROGRAM), program));
        ASSERT_TRUE(QFile::copy(QStringLiteral(MARVOLIN_EMPTY_DATABASE), path(u"DB.mdb"_s)));
        // The start-up update check goes to a local address where nothing answers. Lines end in LF here, in CR LF
        // once the program has saved the file.
        writeBytes(path(u"settings.ini"_s), "[tabConnection]\nePort=8000\n[sGroupBox3]\nUpdateURL=http://127.0.0.1:" +
                                                QByteArray::number(freePort()) + "/Marvolin.dat\n");
    }
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    void start(QProcess& process) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, {});
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    QTemporaryDir dir;
    const QString program = path(u"marvolin"_s);
};

TEST_F(ProgramProcess, SigtermEndsTheProgramInOrderAndSavesTheSettings) {
    QProcess process;
    start(process);

    const QString log = path(u"Log.txt"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(log); }, 30000));
    QTest::qWait(500);  // let the event loop start
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);

    EXPECT_TRUE(readUtf8(path(u"settings.ini"_s)).startsWith(u"[tabConnection]\r\n"_s));
    const QStringList lines = readUtf8(log).split(u"\r\n"_s, Qt::SkipEmptyParts);
    const QStringList expected{u"База данных закрыта"_s, u"База данных загружена"_s, u"Получение списка IP-адресов"_s,
                               u"База данных закрыта"_s};
    ASSERT_EQ(lines.size(), expected.size()) << readUtf8(log).toStdString();
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(
            QRegularExpression(u"^\\[.+ .+\\] Event \\(0\\) "_s + expected[i] + u'$').match(lines[i]).hasMatch())
            << lines[i].toStdString();
}

TEST_F(ProgramProcess, APluginThatEndedTheProgramWhileLoadingIsLeftOutAtTheNextStart) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"BBplugin"_s));
    const QString plugin = path(u"BBplugin/crash.so"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(MARVOLIN_CRASHING_PLUGIN), plugin));
    {
        QProcess process;
        start(process);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
        EXPECT_TRUE(QFile::exists(plugin + u".loading"_s));
    }
    QProcess process;
    start(process);
    const QString told = u"Визуальный модуль \""_s + plugin + u"\" не загружен: программа завершилась аварийно"_s;
    EXPECT_TRUE(QTest::qWaitFor([&] { return readUtf8(path(u"Errors.txt"_s)).contains(told); }, 30000));
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

}  // namespace
