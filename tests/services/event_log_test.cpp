/*
 * Tests EventLog, which writes events to Log.txt and errors to Errors.txt in its folder. Each line
 * ends with CR LF and starts with a bracketed date and time. A LogRowsModel attached through
 * attachRows receives rows only for calls not marked quiet and only from the moment it is
 * attached. The tests cover escaping line breaks, losing lines while the file can't be written,
 * calls from a worker thread reaching the event-processing thread in order, and rollover at a byte
 * limit into numbered older files. An injected clock lets them check that a repeated error is
 * written at most hourly with a count of its repeats.
 */
#include "services/event_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <unistd.h>
#include <thread>

#include "services/log_file.h"
#include "services/log_rows_model.h"
#include "tests/support/files.h"

using namespace Qt::StringLiterals;

namespace {

class EventLogTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    // The CR LF check runs on every read, so any file whose last line lacks the terminator fails
    // the test.
    QStringList lines(const QString& name) const {
        QString text = readUtf8(path(name));
        EXPECT_TRUE(text.isEmpty() || text.endsWith(u"\r\n"_s)) << "lines end with CR LF";
        return text.split(u"\r\n"_s, Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    // Members are initialised in declaration order, so dir must come before log, which needs
    // dir.path().
    EventLog log{dir.path()};
};

TEST_F(EventLogTest, EventsAndErrorsGoToTheirOwnFilesInTheLineFormat) {
    // The arguments are text, code and a quiet flag. The code appears in parentheses after the
    // kind, and LogError's default code is 1, as row 366 shows.
    log.LogEvent(u"Радиостанция запущена"_s, 0, false);
    log.LogError(u"Не удалось загрузить базу данных"_s, 1, false);

    const QStringList events = lines(u"Log.txt"_s);
    const QStringList errors = lines(u"Errors.txt"_s);
    ASSERT_EQ(events.size(), 1) << "the first event creates the file with exactly one line";
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(
        QRegularExpression(u"^\\[\\S+.* \\S+\\] Event \\(0\\) Радиостанция запущена$"_s).match(events[0]).hasMatch())
        << events[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith(u"] Error (1) Не удалось загрузить базу данных"_s)) << errors[0].toStdString();
    // Only four characters are compared (the day, a dot and the month's first digit), so a second
    // ticking over between writing and checking can't fail the test.
    EXPECT_TRUE(events[0].startsWith(u'[' + EventLog::timeText(QDateTime::currentDateTime()).left(4)));
}

TEST(EventLogTime, DatesAndTimesAreRussianWhateverTheLocale) {
    const QLocale before;
    // Dates are zero-padded and hours are not, as in 9:05:07. A time zone offset leaves the
    // printed wall-clock time unchanged. clockText equals the text after the 11-character
    // "dd.MM.yyyy " prefix.
    const struct {
        QDateTime when;
        const char* text;
    } cases[] = {{QDateTime(QDate(2026, 12, 11), QTime(9, 5, 7)), "11.12.2026 9:05:07"},
                 {QDateTime(QDate(2027, 1, 2), QTime(23, 59, 0)), "02.01.2027 23:59:00"},
                 {QDateTime(QDate(2026, 3, 29), QTime(0, 0, 1), QTimeZone(3600)), "29.03.2026 0:00:01"}};
    // The default locale is switched to show the output ignores it, and it is restored afterwards
    // so later tests keep theirs.
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German)}) {
        QLocale::setDefault(locale);
        for (const auto& c : cases) {
            EXPECT_EQ(EventLog::timeText(c.when), QString::fromLatin1(c.text));
            EXPECT_EQ(EventLog::clockText(c.when.time()), QString::fromLatin1(c.text).mid(11));
        }
    }
    QLocale::setDefault(before);
}

TEST_F(EventLogTest, LineBreaksInATextAreEscapedSoTheEventStaysOneLine) {
    // CR and LF become the two-character escapes \r and \n; other characters such as the pipe pass
    // through unchanged.
    log.LogEvent(u"Имя файла: /music/a\r\nb\nc|d.mp3"_s);
    const QStringList events = lines(u"Log.txt"_s);
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events[0].endsWith(u"Имя файла: /music/a\\r\\nb\\nc|d.mp3"_s)) << events[0].toStdString();
}

TEST_F(EventLogTest, WindowRowsOnlyWhileTheWindowExistsAndNeverForQuietCalls) {
    log.LogEvent(u"before the window"_s);
    LogRowsModel rows;
    log.attachRows(&rows);
    log.LogEvent(u"quiet"_s, 0, true);
    log.LogError(u"shown"_s);

    // Only "shown" appears, because the first event preceded attachRows and the second was quiet.
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.rows()[0].kind, u"Error (1)"_s);
    EXPECT_EQ(rows.rows()[0].text, u"shown"_s);
    EXPECT_EQ(lines(u"Log.txt"_s).size(), 2) << "quiet and windowless events still reach the file";
}

TEST_F(EventLogTest, UnwritableLogFileLosesLinesSilentlyAndRecovers) {
    log.LogEvent(u"first"_s);
    // With the file removed, the next write must create it, and the folder made below blocks that.
    QFile::remove(path(u"Log.txt"_s));
    // A folder in the file's place cannot be written even by root, unlike a read-only file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"Log.txt"_s));
    log.LogEvent(u"lost"_s);
    ASSERT_TRUE(QDir(dir.path()).rmdir(u"Log.txt"_s));
    log.LogEvent(u"again"_s);
    const QStringList events = lines(u"Log.txt"_s);
    // Only "again" remains, so "lost" was dropped rather than held and written later.
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events[0].endsWith(u"again"_s));

    // Root ignores file permissions, so the read-only case runs only for other users.
    if (geteuid() != 0) {
        QFile::setPermissions(path(u"Log.txt"_s), QFile::ReadOwner);
        log.LogEvent(u"read-only"_s);
        QFile::setPermissions(path(u"Log.txt"_s), QFile::ReadOwner | QFile::WriteOwner);
        log.LogEvent(u"writable"_s);
        // "again" plus "writable"; "read-only" was dropped.
        EXPECT_EQ(lines(u"Log.txt"_s).size(), 2);
    }
}

TEST_F(EventLogTest, CallsFromAnotherThreadArriveOnTheGuiThreadInOrder) {
    LogRowsModel rows;
    log.attachRows(&rows);
    std::thread worker([this] {
        for (int i = 0; i < 200; ++i)
            log.LogEvent(QString::number(i));
    });
    worker.join();
    // The worker's calls are queued to this thread, and processEvents then delivers all 200 in the
    // order they were made.
    EXPECT_EQ(rows.rowCount(), 0) << "nothing is written from the worker itself";
    QCoreApplication::processEvents();

    ASSERT_EQ(rows.rowCount(), 200);
    const QStringList events = lines(u"Log.txt"_s);
    ASSERT_EQ(events.size(), 200);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(rows.rows()[static_cast<size_t>(i)].text, QString::number(i));
        EXPECT_TRUE(events[i].endsWith(u") "_s + QString::number(i)));
    }
}

TEST_F(EventLogTest, EachLogRollsOverAtItsSizeLimitKeepingAFewOlderFiles) {
    // 400 lines of roughly 50 bytes far exceed 1000 bytes, so each file rolls over many times.
    EventLog small(dir.path(), {.maxFileBytes = 1000, .keptFiles = 3});
    for (int i = 0; i < 200; ++i) {
        small.LogEvent(u"событие "_s + QString::number(i).rightJustified(3, u'0'));
        small.LogError(u"ошибка "_s + QString::number(i).rightJustified(3, u'0'));
    }
    for (const QString& name : {u"Log.txt"_s, u"Errors.txt"_s}) {
        const QString file = path(name);
        EXPECT_FALSE(QFile::exists(olderLogPath(file, 4))) << "only three older files are kept";
        // Oldest first, the lines are the latest ones, in order and none lost between the files.
        QStringList kept;
        for (const QString& part : {olderLogPath(file, 3), olderLogPath(file, 2), olderLogPath(file, 1), file}) {
            ASSERT_TRUE(QFile::exists(part)) << part.toStdString();
            EXPECT_LE(QFileInfo(part).size(), 1000) << part.toStdString();
            kept << lines(QFileInfo(part).fileName());
        }
        ASSERT_GT(kept.size(), 20);
        // Worked example: if 40 lines are kept, the first must end in 160 and the last in 199, so
        // the kept lines form an unbroken run ending at the newest.
        for (qsizetype i = 0; i < kept.size(); ++i)
            EXPECT_TRUE(kept[i].endsWith(QString::number(200 - kept.size() + i).rightJustified(3, u'0')))
                << kept[i].toStdString();
    }
    EXPECT_EQ(QFileInfo(olderLogPath(path(u"Log.txt"_s), 1)).fileName(), u"Log.1.txt"_s);
}

// A list on an unplugged drive fails on every pass: each file's error is written once an hour, with the count of
// its repeats; the window shows each pass but keeps only its newest rows.
TEST_F(EventLogTest, TheSameErrorIsWrittenOncePerHourWithItsRepeatsCounted) {
    auto now = std::chrono::steady_clock::now();
    // The injected clock returns now, which the test advances by hand.
    EventLog hourly(dir.path(), {}, [&now] { return now; });
    LogRowsModel rows;
    hourly.attachRows(&rows);
    const int files = 2000;
    // Fourteen passes run at 0, 10, … 130 minutes. Errors are written at 0, 60 and 120. The line
    // written at 60 counts the passes at 10 to 50, giving 5 repeats.
    for (int minute = 0; minute <= 130; minute += 10) {
        for (int i = 0; i < files; ++i)
            hourly.LogError(u"Файл не найден: /unplugged/"_s + QString::number(i) + u".mp3"_s);
        now += std::chrono::minutes(10);
    }
    const QStringList errors = lines(u"Errors.txt"_s);
    ASSERT_EQ(errors.size(), 3 * files) << "at 0, 60 and 120 minutes";
    EXPECT_TRUE(errors[0].endsWith(u"/unplugged/0.mp3"_s));
    EXPECT_TRUE(errors[files].endsWith(u"/unplugged/0.mp3 (повторов: 5)"_s)) << errors[files].toStdString();
    // Every pass reaches the window, which keeps only the newest kMostRows rows, ending with the
    // last pass's file 1999.
    ASSERT_EQ(rows.rows().size(), LogRowsModel::kMostRows);
    EXPECT_EQ(rows.rows().back().text, u"Файл не найден: /unplugged/1999.mp3"_s);

    hourly.LogEvent(u"Смена трека на /music/a.mp3"_s);
    hourly.LogEvent(u"Смена трека на /music/a.mp3"_s);
    EXPECT_EQ(lines(u"Log.txt"_s).size(), 2) << "events are never held back";
}

TEST_F(EventLogTest, RepeatsOfAnErrorThatStoppedAreToldAfterItsNextHour) {
    auto now = std::chrono::steady_clock::now();
    EventLog hourly(dir.path(), {}, [&now] { return now; });
    hourly.LogError(u"сбой"_s);
    hourly.LogError(u"сбой"_s);
    hourly.LogError(u"сбой"_s);
    // The two held repeats of "сбой" are not written at 90 minutes. They appear only after the
    // call at 150 minutes, following that call's own line.
    now += std::chrono::minutes(90);
    hourly.LogError(u"другой сбой"_s);
    now += std::chrono::minutes(60);
    hourly.LogError(u"третий сбой"_s);
    const QStringList errors = lines(u"Errors.txt"_s);
    ASSERT_EQ(errors.size(), 4) << errors.join(u'|').toStdString();
    EXPECT_TRUE(errors[1].endsWith(u"другой сбой"_s));
    EXPECT_TRUE(errors[2].endsWith(u"третий сбой"_s));
    EXPECT_TRUE(errors[3].endsWith(u"] Error (1) сбой (повторов: 2)"_s)) << errors[3].toStdString();
}

}  // namespace
