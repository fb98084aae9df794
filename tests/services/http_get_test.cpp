#include "services/http_get.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/wait_for.h"

using namespace Qt::StringLiterals;

namespace {

class HttpGetTest : public ::testing::Test {
protected:
    HttpGetTest() {
        site.start(u"python3"_s, {QStringLiteral(MARVOLIN_TESTS_DIR "/support/site_server.py"), path(u"site.log"_s)});
        if (site.waitForReadyRead(10000))
            address = u"http://127.0.0.1:"_s + QString::fromLatin1(site.readLine()).trimmed() + u'/';
    }
    ~HttpGetTest() override {
        site.kill();
        site.waitForFinished();
    }
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    // One GET through `http`, waited for; its reply, none when it never came.
    std::optional<HttpReply> get(HttpGet& http, const QString& where, const HttpLimits& limits) {
        std::optional<HttpReply> reply;
        const auto connection =
            QObject::connect(&http, &HttpGet::finished, [&reply](const HttpReply& r) { reply = r; });
        EXPECT_TRUE(http.start(QUrl(address + where), limits));
        waitFor([&reply] { return reply.has_value(); }, 30000);
        QObject::disconnect(connection);
        return reply;
    }

    QTemporaryDir dir;
    QProcess site;
    QString address;
};

// A server that never ends its header (one line, or line after line), sends it a byte at a time, never answers, or
// never ends its body: each request ends within its limits, with what it got capped, while the caller's thread
// goes on; and the next request on the same object is answered.
TEST_F(HttpGetTest, HostileServersCostNoMoreThanTheLimitsAndTheNextRequestIsAnswered) {
    ASSERT_FALSE(address.isEmpty());
    HttpLimits limits;
    limits.idle = std::chrono::seconds(10);
    limits.overall = std::chrono::seconds(2);
    limits.mostHeaderBytes = 32 * 1024;
    limits.mostBodyBytes = 16 * 1024;
    HttpGet http;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);
    const struct {
        const char* kind;
        const char* error;  // part of the reason given; empty: any
    } cases[] = {
        {"endless-line", ""},
        {"endless-headers", "Заголовок ответа длиннее 32768 байт"},
        {"trickle-header", ""},
        {"silent", ""},
        {"endless", "Ответ длиннее 16384 байт"},
        {"trickle", ""},
        {"loop", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const int ticksBefore = ticks;
        const auto reply = get(http, QString::fromLatin1(c.kind) + u"/x"_s, limits);
        ASSERT_TRUE(reply);
        EXPECT_FALSE(reply->ok);
        EXPECT_LE(reply->body.size(), limits.mostBodyBytes);
        EXPECT_TRUE(reply->error.contains(QString::fromUtf8(c.error))) << reply->error.toStdString();
        if (QByteArray(c.kind).startsWith("trickle") || QByteArray(c.kind) == "silent") {
            EXPECT_GT(ticks, ticksBefore + 10) << "the caller's thread went on while the server dawdled";
        }
    }
    const auto reply = get(http, u"radio/status.php?listencount=1"_s, limits);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->ok) << reply->error.toStdString();
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, "ok");
    // What the endless answers got out before the request ended stays small (socket buffers included).
    ASSERT_TRUE(waitFor([this] { return readUtf8(path(u"site.log.sent"_s)).count(u'\n') >= 5; }));
    for (const QString& line : readUtf8(path(u"site.log.sent"_s)).split(u'\n', Qt::SkipEmptyParts))
        EXPECT_LT(line.section(u' ', 1).toLongLong(), 16 << 20) << line.toStdString();
}

TEST_F(HttpGetTest, OnlyWebAddressesAreAsked) {
    HttpGet http;
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "radio/status.php", ""})
        EXPECT_FALSE(http.start(QUrl(QString::fromLatin1(url)), {})) << url;
    EXPECT_FALSE(http.running());
}

}  // namespace
