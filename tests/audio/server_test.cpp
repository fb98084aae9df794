// The stream server with the real lame and real listeners (ffmpeg, curl) on 127.0.0.1, at real-time pace.
#include "audio/bass_simple_server.h"

#include <QFile>
#include <QProcess>

#include <csignal>
#include <cstring>

#include <gtest/gtest.h>

#include "audio/bass_simple_fx.h"
#include "audio/engine/encoder_process.h"
#include "tests/audio/audio_fixture.h"
#include "tests/support/files.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/ports.h"
#include "tests/support/wait_for.h"

using namespace Qt::StringLiterals;

namespace {

class ServerTest : public ::testing::Test {
protected:
    ServerTest() {
        settings.Port = QString::number(freePort());
        server.OnUpdate = [this](TBassSimpleServer*) { ++updates; };
    }
    ~ServerTest() override {
        server.OnUpdate = nullptr;
        for (auto& p : clients)
            p->kill();
    }

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QString url() const { return u"http://127.0.0.1:"_s + settings.Port + u'/'; }
    AudioResult start() { return server.Start(settings, &player); }
    QString tone(const QString& name, double frequency) {
        makeTone(path(name), {.seconds = 60, .frequency = frequency});
        return path(name);
    }
    void pause(int ms) {
        waitFor([] { return false; }, ms);
    }
    QProcess* client(const QString& program, const QStringList& args) {
        clients.push_back(std::make_unique<QProcess>());
        clients.back()->start(program, args);
        return clients.back().get();
    }
    // What a real listener hears for `seconds`, after what the server sends on connecting (its burst).
    std::vector<float> listen(double seconds) {
        const QString out = path(u"heard.raw"_s);
        QFile::remove(out);
        QProcess* ffmpeg = client(
            u"ffmpeg"_s, {u"-nostdin"_s, u"-v"_s, u"error"_s, u"-i"_s, url(), u"-t"_s, QString::number(seconds + 2.5),
                          u"-f"_s, u"f32le"_s, u"-ac"_s, u"2"_s, u"-ar"_s, u"44100"_s, out});
        EXPECT_TRUE(waitFor([ffmpeg] { return ffmpeg->state() == QProcess::NotRunning; }, 30000));
        QFile file(out);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        std::vector<float> frames(static_cast<size_t>(bytes.size()) / sizeof(float));
        std::memcpy(frames.data(), bytes.constData(), frames.size() * sizeof(float));
        // The last `seconds` only: the burst before them is older sound.
        const size_t keep = std::min(frames.size(), static_cast<size_t>(seconds * 44100 * 2));
        return std::vector<float>(frames.end() - static_cast<std::ptrdiff_t>(keep), frames.end());
    }

    QTemporaryDir dir;
    engine::Engine engine{engine::makeRealClock(), engine::makeNullSink()};
    AudioLibrary library{engine};
    TBassSimpleFX player{library};
    TBassSimpleServer server{library};
    TBassSimpleServer::Settings settings;
    int updates = 0;
    std::vector<std::unique_ptr<QProcess>> clients;
};

TEST_F(ServerTest, ListenersHearTheTrackAndTheQuietToneBetween) {
    ASSERT_TRUE(player.Play(tone(u"1k.mp3"_s, 1000)).ok());
    ASSERT_TRUE(start().ok());
    ASSERT_TRUE(server.Active());
    EXPECT_EQ(static_cast<int>(server.ServerPortReal()), settings.Port.toInt());
    EXPECT_NEAR(dominantFrequency(listen(1), 0), 1000, 30);

    ASSERT_TRUE(player.Pause().ok());
    pause(2500);  // the burst a new listener gets is the last two seconds
    EXPECT_NEAR(dominantFrequency(listen(1), 0), 250, 15);
}

TEST_F(ServerTest, AListenerStaysThroughPausesAndTrackChanges) {
    ASSERT_TRUE(player.Play(tone(u"a.mp3"_s, 440)).ok());
    ASSERT_TRUE(start().ok());
    QProcess* curl = client(u"curl"_s, {u"-s"_s, u"--max-time"_s, u"6"_s, u"-o"_s, path(u"got.mp3"_s), url()});
    ASSERT_TRUE(waitFor([this] { return server.IPClients.size() == 1; }));
    EXPECT_TRUE(server.IPClients[0].startsWith(u"127.0.0.1:"_s));
    pause(1000);
    ASSERT_TRUE(player.Pause().ok());
    pause(1000);
    ASSERT_TRUE(player.Pause().ok());  // resumes
    pause(1000);
    ASSERT_TRUE(player.Play(tone(u"b.mp3"_s, 880)).ok());
    ASSERT_TRUE(waitFor([curl] { return curl->state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(curl->exitCode(), 28) << "cut by its own time limit, not by the server";
    EXPECT_GT(QFile(path(u"got.mp3"_s)).size(), 5 * 16000);
}

TEST_F(ServerTest, TheListenerLimitRefusesTheNextUntilOneLeaves) {
    settings.MaxUserCount = 16;
    ASSERT_TRUE(start().ok());
    for (int i = 0; i < 16; ++i)
        client(u"curl"_s, {u"-s"_s, u"--max-time"_s, u"30"_s, u"-o"_s, u"/dev/null"_s, url()});
    ASSERT_TRUE(waitFor([this] { return server.IPClients.size() == 16; }));
    const int before = updates;
    QProcess* refused = client(u"curl"_s, {u"-s"_s, u"-f"_s, u"--max-time"_s, u"10"_s, u"-o"_s, u"/dev/null"_s, url()});
    ASSERT_TRUE(waitFor([refused] { return refused->state() == QProcess::NotRunning; }));
    EXPECT_EQ(refused->exitCode(), 22) << "an error status";
    EXPECT_GT(updates, before) << "a refusal still updates";
    EXPECT_EQ(server.IPClients.size(), 16);

    clients.front()->kill();
    ASSERT_TRUE(waitFor([this] { return server.IPClients.size() == 15; }));
    client(u"curl"_s, {u"-s"_s, u"--max-time"_s, u"30"_s, u"-o"_s, u"/dev/null"_s, url()});
    ASSERT_TRUE(waitFor([this] { return server.IPClients.size() == 16; }));

    const int beforeKick = updates;
    server.Kick(u"10.9.9.9:1"_s);
    EXPECT_EQ(updates, beforeKick + 1) << "an unknown address still updates";
    ASSERT_TRUE(start().ok());
    EXPECT_TRUE(server.IPClients.isEmpty()) << "a restart drops everyone";
}

TEST_F(ServerTest, StartFailuresSayWhy) {
    const auto failure = [this] {
        const AudioResult started = start();
        return started.caption() + u'|' + started.text();
    };
    settings.Port = u"0"_s;
    EXPECT_EQ(failure(), u"Error|TBassSimpleServer.Start: cannot init ServerStream\r\nBASS_ERROR_INIT (8)"_s);
    EXPECT_FALSE(server.Active());

    // An encoder that cannot be started, and one that ends at once (here: lame given an option it lacks).
    for (const QString& encoder : {u"no-such-encoder-here -r -"_s, u"lame --no-such-option -r - -"_s}) {
        settings.Port = QString::number(freePort());
        settings.BitRateLame = encoder;
        EXPECT_EQ(failure(), u"Error|TBassSimpleServer.Start: cannot init RecStream\r\nBASS_ERROR_CREATE (33)"_s);
        EXPECT_FALSE(server.Active()) << encoder.toStdString();
    }
}

TEST_F(ServerTest, AnEncoderThatDiesOnAirComesBackAndListenersHearMusicAgain) {
    const QString pidFile = path(u"encoder.pid"_s);
    settings.BitRateLame = u"sh -c 'echo $$ > "_s + pidFile + u"; exec lame -r -s 44100 -b 128 - -'"_s;
    int died = 0;
    int restarted = 0;
    QObject::connect(&server, &TBassSimpleServer::encoderDied, &server, [&died] { ++died; });
    QObject::connect(&server, &TBassSimpleServer::encoderRestarted, &server, [&restarted] { ++restarted; });
    ASSERT_TRUE(player.Play(tone(u"k.mp3"_s, 1000)).ok());
    ASSERT_TRUE(start().ok());
    ASSERT_TRUE(server.Active());
    ASSERT_TRUE(waitFor([&] { return QFile::exists(pidFile) && QFile(pidFile).size() > 0; }));
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ::kill(file.readAll().trimmed().toInt(), SIGKILL);

    ASSERT_TRUE(waitFor([&] { return restarted == 1; }));
    EXPECT_EQ(died, 1);
    EXPECT_TRUE(server.Active()) << "the listener server kept its address";
    EXPECT_NEAR(dominantFrequency(listen(1), 0), 1000, 30);
    player.Stop();
}

// Line breaks, tabs and other control characters of a tag reach no player: a real listener asking for metadata
// gets the title with a space for each run of them.
TEST_F(ServerTest, AListenersTitleHoldsNoControlCharacters) {
    ASSERT_TRUE(player.Play(tone(u"a.mp3"_s, 440)).ok());
    ASSERT_TRUE(start().ok());
    server.setStreamTitle(u"Кино\r\n- Группа\tкрови\x01\x7f\u0085!"_s);
    QProcess* curl = client(u"curl"_s, {u"-s"_s, u"-H"_s, u"Icy-MetaData: 1"_s, u"-D"_s, path(u"headers.txt"_s),
                                        u"--max-time"_s, u"3"_s, u"-o"_s, path(u"got.bin"_s), url()});
    ASSERT_TRUE(waitFor([curl] { return curl->state() == QProcess::NotRunning; }, 15000));
    const QByteArray headers = readBytes(path(u"headers.txt"_s));
    const qsizetype at = headers.indexOf("icy-metaint:");
    ASSERT_GE(at, 0) << headers.toStdString();
    const qsizetype metaint = headers.mid(at + 12, headers.indexOf('\r', at) - at - 12).trimmed().toLongLong();
    const QByteArray body = readBytes(path(u"got.bin"_s));
    ASSERT_GT(metaint, 0);
    ASSERT_GT(body.size(), metaint + 1);
    const int blockBytes = static_cast<unsigned char>(body[metaint]) * 16;
    const QByteArray block = body.mid(metaint + 1, blockBytes);
    const QByteArray text = block.left(block.indexOf('\0') < 0 ? block.size() : block.indexOf('\0'));
    EXPECT_EQ(QString::fromUtf8(text), u"StreamTitle='Кино - Группа крови !';"_s);
    for (const char c : text)
        EXPECT_GE(static_cast<unsigned char>(c), 0x20) << "no control character";
    EXPECT_FALSE(text.contains("\xC2\x85"));
    server.Stop();
}

TEST(ServerCommandLine, BitRateFromTheEncoderCommand) {
    EXPECT_EQ(bitrateOfCommandLine(u"lame -r -s 44100 -b 96 -"_s), 96);
    EXPECT_EQ(bitrateOfCommandLine(u"lame -r -"_s), 128);
    EXPECT_EQ(engine::splitCommandLine("lame -r \"my file.mp3\" 'a b' -"),
              (std::vector<std::string>{"lame", "-r", "my file.mp3", "a b", "-"}));
}

}  // namespace

namespace {

// A relay whose server is not there: told in the log's words, retried with growing pauses, the password never
// named, and the local listeners served all the while.
TEST_F(ServerTest, ARelayThatCannotConnectIsLoggedAndRetriedWithoutHarmToListeners) {
    std::vector<std::pair<QString, bool>> lines;
    QObject::connect(&server, &TBassSimpleServer::relayLog, &server,
                     [&lines](const QString& text, bool error) { lines.emplace_back(text, error); });
    const uint16_t nobody = freePort();
    server.relaySettings = [nobody] {
        engine::IcecastRelay::Settings relay;
        relay.host = "127.0.0.1";
        relay.port = nobody;
        relay.password = "Very-Secret-7";
        return std::optional(relay);
    };
    ASSERT_TRUE(player.Play(tone(u"1k.mp3"_s, 1000)).ok());
    ASSERT_TRUE(start().ok());
    ASSERT_TRUE(server.Active());
    EXPECT_NEAR(dominantFrequency(listen(1), 0), 1000, 30);
    ASSERT_TRUE(waitFor([&lines] { return lines.size() >= 4; }));
    server.Stop();
    const QString place = u"127.0.0.1:"_s + QString::number(nobody) + u"/marvolin"_s;
    EXPECT_TRUE(lines[0].second);
    EXPECT_TRUE(lines[0].first.startsWith(u"Ретрансляция: не удалось подключиться к серверу Icecast "_s + place))
        << lines[0].first.toStdString();
    EXPECT_EQ(lines[1], std::pair(u"Ретрансляция: повторное подключение через 1 с"_s, false));
    EXPECT_EQ(lines[3], std::pair(u"Ретрансляция: повторное подключение через 2 с"_s, false));
    for (const auto& [text, error] : lines)
        EXPECT_FALSE(text.contains(u"Very-Secret-7"_s));
}

}  // namespace
