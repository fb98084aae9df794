/*
 * Checks that RepeatedEvents writes the first event of a key to the log at once. Repeats of that
 * key within its window fold into one later line with a count. The test reads Log.txt line by line
 * and runs the event loop until the counted line appears.
 */
#include "station/repeated_events.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "services/event_log.h"
#include "tests/support/files.h"

using namespace Qt::StringLiterals;

namespace {

TEST(RepeatedEvents, RepeatsWithinTheWindowBecomeOneCountedLine) {
    QTemporaryDir dir;
    EventLog log(dir.path());
    // A 50 ms window keeps the wait short.
    RepeatedEvents events(log, std::chrono::milliseconds(50));
    const auto lines = [&] {
        return readUtf8(QDir(dir.path()).filePath(u"Log.txt"_s)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    };
    // Five connects share one key but differ in port, so only the first is written now. The
    // disconnect has its own key, which makes two lines.
    for (int i = 0; i < 5; ++i)
        events.LogEvent(u"+192.0.2.7"_s, u"Подключение нового слушателя 192.0.2.7:"_s + QString::number(i),
                        u"Подключение нового слушателя с адреса 192.0.2.7"_s);
    events.LogEvent(u"-192.0.2.7"_s, u"Отключение слушателя 192.0.2.7:0"_s,
                    u"Отключение слушателя с адреса 192.0.2.7"_s);
    ASSERT_EQ(lines().size(), 2);
    EXPECT_TRUE(lines()[0].endsWith(u"Подключение нового слушателя 192.0.2.7:0"_s));
    EXPECT_TRUE(lines()[1].endsWith(u"Отключение слушателя 192.0.2.7:0"_s));

    // The counted line comes from the event loop once the window ends, so the loop is pumped for
    // up to ten seconds.
    const QDeadlineTimer deadline(10000);
    while (lines().size() < 3 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(lines().size(), 3);
    EXPECT_TRUE(lines()[2].endsWith(u"Подключение нового слушателя с адреса 192.0.2.7 (повторов: 4)"_s))
        << "the repeats came from other ports";

    // After the window the same key logs its own text at once again, as a fourth line.
    events.LogEvent(u"+192.0.2.7"_s, u"Подключение нового слушателя 192.0.2.7:9"_s, u"с адреса 192.0.2.7"_s);
    ASSERT_EQ(lines().size(), 4) << "after the window the event is new again";
    EXPECT_TRUE(lines()[3].endsWith(u"192.0.2.7:9"_s));
}

}  // namespace
