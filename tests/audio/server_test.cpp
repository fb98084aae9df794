// The stream server with the real lame and real listeners (ffmpeg, curl) on 127.0.0.1, at real-time pace.
#include "audio/bass_simple_server.h"

#include <QFile>
#include <QProcess>
#include <QTcpSocket>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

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

// Each test gets a temporary folder, an engine with a real clock and a null sink, a player and a
// server on a free port; updates counts OnUpdate signals, and every process started through
// client() is killed at teardown.
class ServerTest : public ::testing::Test {
protected:
    ServerTest() {
        // A free port at construction; tests that want a refused or different port change settings
        // afterwards.
        settings.Port = freePort();
        // The server is the context object, so these lambdas are disconnected when it is
        // destroyed.
        QObject::connect(&server, &TBassSimpleServer::OnUpdate, &server, [this] { ++updates; });
        // What the station does: the encoder follows the player.
        QObject::connect(&player, &TBassSimple::OnServerPlay, &server, [this] { server.AttachPlayer(&player); });
        QObject::connect(&player, &TBassSimple::OnServerStop, &server, [this] { server.AttachSilence(&player); });
    }
    // Kills each listener process still running; the unique_ptrs then delete the QProcess objects.
    ~ServerTest() override {
        for (auto& p : clients)
            p->kill();
    }

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    // Built from settings.Port each time, so it follows a port a test has changed.
    QString url() const { return u"http://127.0.0.1:"_s + QString::number(settings.Port) + u'/'; }
    // Passes the current settings, so edits made before a call take effect on that start or
    // restart.
    AudioResult start() { return server.Start(settings, &player); }
    QString tone(const QString& name, double frequency) {
        makeTone(path(name), {.seconds = 60, .frequency = frequency});
        return path(name);
    }
    // The predicate never holds, so waitFor runs for the whole ms.
    void pause(int ms) {
        waitFor([] { return false; }, ms);
    }
    // The fixture owns the process; the returned pointer stays valid until teardown.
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
        // bytes.size() / 4 floats; a trailing part of a float is dropped.
        std::vector<float> frames(static_cast<size_t>(bytes.size()) / sizeof(float));
        std::memcpy(frames.data(), bytes.constData(), frames.size() * sizeof(float));
        // The last `seconds` only: the burst before them is older sound.
        const size_t keep = std::min(frames.size(), static_cast<size_t>(seconds * 44100 * 2));
        return std::vector<float>(frames.end() - static_cast<std::ptrdiff_t>(keep), frames.end());
    }

    // Declared in the order they are built: each of engine, library, player and server takes the
    // one before it, so reordering would hand a member an unbuilt object.
    QTemporaryDir dir;
    engine::Engine engine{engine::makeRealClock(), engine::makeNullSink()};
    AudioLibrary library{engine};
    TBassSimpleFX player{library};
    TBassSimpleServer server{library};
    TBassSimpleServer::Settings settings;
    int updates = 0;
    std::vector<std::unique_ptr<QProcess>> clients;
};

// A 1 kHz track is heard by a listener; after a pause, a new listener hears a 250 Hz tone once the
// burst holds only paused sound.
TEST_F(ServerTest, ListenersHearTheTrackAndTheQuietToneBetween) {
    ASSERT_TRUE(player.Play(tone(u"1k.mp3"_s, 1000)).ok());
    ASSERT_TRUE(start().ok());
    ASSERT_TRUE(server.Active());
    EXPECT_EQ(static_cast<int>(server.ServerPortReal()), settings.Port);
    EXPECT_NEAR(dominantFrequency(listen(1), 0), 1000, 30);

    ASSERT_TRUE(player.Pause().ok());
    pause(2500);  // the burst a new listener gets is the last two seconds
    EXPECT_NEAR(dominantFrequency(listen(1), 0), 250, 15);
}

// curl stays connected for its full 6 s through a pause, a resume and a change of track.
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
    // Exit code 28 is curl's timeout, so the server kept the connection to the end.
    EXPECT_EQ(curl->exitCode(), 28) << "cut by its own time limit, not by the server";
    // 5 × 16000 bytes is five seconds at 16000 bytes a second, that is 128 kbit/s.
    EXPECT_GT(QFile(path(u"got.mp3"_s)).size(), 5 * 16000);
}

// With a limit of 16, the 17th listener is refused, one leaving admits another, an unknown kick
// and a restart are checked as well.
TEST_F(ServerTest, TheListenerLimitRefusesTheNextUntilOneLeaves) {
    settings.MaxUserCount = 16;
    ASSERT_TRUE(start().ok());
    for (int i = 0; i < 16; ++i)
        client(u"curl"_s, {u"-s"_s, u"--max-time"_s, u"30"_s, u"-o"_s, u"/dev/null"_s, url()});
    ASSERT_TRUE(waitFor([this] { return server.IPClients.size() == 16; }));
    const int before = updates;
    QProcess* refused = client(u"curl"_s, {u"-s"_s, u"-f"_s, u"--max-time"_s, u"10"_s, u"-o"_s, u"/dev/null"_s, url()});
    ASSERT_TRUE(waitFor([refused] { return refused->state() == QProcess::NotRunning; }));
    // With -f curl exits 22 on an HTTP error status.
    EXPECT_EQ(refused->exitCode(), 22) << "an error status";
    EXPECT_TRUE(waitFor([&] { return updates > before; })) << "a refusal still updates";
    EXPECT_EQ(server.IPClients.size(), 16);

    // The first of the 16 listeners, since this test started no other client before them.
    clients.front()->kill();
    ASSERT_TRUE(waitFor([this] { return server.IPClients.size() == 15; }));
    client(u"curl"_s, {u"-s"_s, u"--max-time"_s, u"30"_s, u"-o"_s, u"/dev/null"_s, url()});
    ASSERT_TRUE(waitFor([this] { return server.IPClients.size() == 16; }));

    const int beforeKick = updates;
    server.Kick(u"10.9.9.9:1"_s);
    EXPECT_EQ(updates, beforeKick + 1) << "an unknown address still updates";
    // Starting while active restarts the server.
    ASSERT_TRUE(start().ok());
    EXPECT_TRUE(server.IPClients.isEmpty()) << "a restart drops everyone";
}

TEST_F(ServerTest, StartFailuresSayWhy) {
    const auto failure = [this] {
        const AudioResult started = start();
        return started.caption() + u'|' + started.text();
    };
    // Port 0 makes Start fail with the text that names the address and port.
    settings.Port = 0;
    EXPECT_EQ(failure(), u"Ошибка запуска радиостанции|Не удалось открыть сервер для слушателей на "_s +
                             settings.IPADDR + u":0\r\nАдрес недоступен или порт занят, код BASS_ERROR_INIT (8)"_s);
    EXPECT_FALSE(server.Active());

    // An encoder that cannot be started is told by the start itself; one that ends at once (here: lame given an
    // option it lacks) a moment later, without the start waiting for it.
    const auto cannotInit = [](const QString& encoder) {
        return u"Ошибка запуска радиостанции|Не удалось запустить кодировщик\r\n"_s + encoder +
               u"\r\nКоманда не запустилась или сразу завершилась, код BASS_ERROR_CREATE (33)"_s;
    };
    settings.Port = freePort();
    // A program that does not exist cannot be launched, so Start itself returns the failure.
    settings.BitRateLame = u"no-such-encoder-here -r -"_s;
    EXPECT_EQ(failure(), cannotInit(settings.BitRateLame));
    EXPECT_FALSE(server.Active());

    QStringList told;
    // Connected only now, so the failures above, returned by Start, are not counted in told.
    QObject::connect(&server, &TBassSimpleServer::startFailed, &server,
                     [&told](const AudioResult& failed) { told << failed.caption() + u'|' + failed.text(); });
    settings.BitRateLame = u"lame --no-such-option -r - -"_s;
    EXPECT_TRUE(start().ok());
    ASSERT_TRUE(waitFor([&told] { return !told.isEmpty(); }));
    EXPECT_EQ(told, QStringList{cannotInit(settings.BitRateLame)});
    EXPECT_FALSE(server.Active());
}

// A plain listener that asks for the stream; the event loop is not needed for it.
std::unique_ptr<QTcpSocket> rawListener(int port) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(u"127.0.0.1"_s, static_cast<quint16>(port));
    EXPECT_TRUE(socket->waitForConnected(5000));
    socket->write("GET / HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(socket->waitForBytesWritten(5000));
    return socket;
}

// A listener connects, then the test sleeps without handling events, so the server's notice of it
// is still undelivered when the run ends; neither the stop nor the new start may list it.
TEST_F(ServerTest, AListenerOfARunThatEndedIsNeverListed) {
    ASSERT_TRUE(start().ok());
    const auto listener = rawListener(settings.Port);
    // The server has told of the listener, but the GUI thread has not heard it yet when the run ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (const bool restart : {false, true}) {
        if (restart)
            ASSERT_TRUE(start().ok());
        else
            server.Stop();
        pause(1000);
        EXPECT_TRUE(server.IPClients.isEmpty()) << (restart ? "after a new start" : "after the stop");
    }
}

// 200 listeners arrive and leave; told counts each change entry, while updates shows how many
// OnUpdate signals carried them.
TEST_F(ServerTest, ManyListenersArrivingAtOnceAreToldTogether) {
    settings.MaxUserCount = 1000;
    ASSERT_TRUE(start().ok());
    int told = 0;
    QObject::connect(&server, &TBassSimpleServer::listenersChanged, &server,
                     [&told](const QList<TBassSimpleServer::ListenerChange>& changes, int) {
                         told += static_cast<int>(changes.size());
                     });
    const int before = updates;
    std::vector<std::unique_ptr<QTcpSocket>> listeners;
    for (int i = 0; i < 200; ++i)
        listeners.push_back(rawListener(settings.Port));
    ASSERT_TRUE(waitFor([this] { return server.IPClients.size() == 200; }));
    EXPECT_EQ(told, 200) << "each one told";
    EXPECT_LT(updates - before, 20) << "in a few updates, not one each";
    // Destroying the sockets closes them, so told reaches 200 arrivals plus 200 departures.
    listeners.clear();
    ASSERT_TRUE(waitFor([this] { return server.IPClients.isEmpty(); }));
    EXPECT_EQ(told, 400);
}

TEST_F(ServerTest, AnEncoderThatDiesOnAirComesBackAndListenersHearMusicAgain) {
    const QString pidFile = path(u"encoder.pid"_s);
    // exec replaces the shell with lame, so the pid written is the encoder's own.
    settings.BitRateLame = u"sh -c 'echo $$ > "_s + pidFile + u"; exec lame -r -s 44100 -b 128 - -'"_s;
    int died = 0;
    int restarted = 0;
    QObject::connect(&server, &TBassSimpleServer::encoderDied, &server, [&died] { ++died; });
    QObject::connect(&server, &TBassSimpleServer::encoderRestarted, &server, [&restarted] { ++restarted; });
    ASSERT_TRUE(player.Play(tone(u"k.mp3"_s, 1000)).ok());
    ASSERT_TRUE(start().ok());
    ASSERT_TRUE(server.Active());
    // The shell may create the file before writing to it, so an empty file does not yet hold the
    // pid.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(pidFile) && QFile(pidFile).size() > 0; }));
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    pause(1000);  // past its first moment: an encoder that ends in that one failed to start
    ::kill(file.readAll().trimmed().toInt(), SIGKILL);

    // One death is followed by one restart, after which listeners hear the 1 kHz tone again.
    ASSERT_TRUE(waitFor([&] { return restarted == 1; }));
    EXPECT_EQ(died, 1);
    EXPECT_TRUE(server.Active()) << "the listener server kept its address";
    EXPECT_NEAR(dominantFrequency(listen(1), 0), 1000, 30);
    player.Stop();
}

TEST_F(ServerTest, StoppingLeavesAnEncoderThatIsSlowToEndToEndElsewhere) {
    // An encoder that outlives its input and ignores SIGTERM: it takes a while to end, and is killed at last.
    const QString pidFile = path(u"encoder.pid"_s);
    // The shell ignores SIGTERM and sleeps 30 s after lame ends, so it stays alive past the stop.
    settings.BitRateLame =
        u"sh -c \"trap '' TERM; echo $$ > "_s + pidFile + u"; lame -r -s 44100 -b 128 - -; sleep 30\""_s;
    ASSERT_TRUE(start().ok());
    ASSERT_TRUE(waitFor([&] { return QFile(pidFile).size() > 0; }));
    pause(500);
    const pid_t encoder = static_cast<pid_t>(readBytes(pidFile).trimmed().toInt());
    ASSERT_GT(encoder, 0);
    server.Stop();
    EXPECT_FALSE(server.Active());
    // Signal 0 only checks that the process still exists.
    EXPECT_EQ(::kill(encoder, 0), 0) << "the stop did not wait for it";
    EXPECT_TRUE(waitFor([encoder] { return ::kill(encoder, 0) != 0; }, 10000)) << "and it ended all the same";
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
    // at + 12 skips the twelve characters of "icy-metaint:", up to the carriage return.
    const qsizetype metaint = headers.mid(at + 12, headers.indexOf('\r', at) - at - 12).trimmed().toLongLong();
    const QByteArray body = readBytes(path(u"got.bin"_s));
    ASSERT_GT(metaint, 0);
    ASSERT_GT(body.size(), metaint + 1);
    // The length byte counts 16-byte units: a byte of 3 means a 48-byte block.
    const int blockBytes = static_cast<unsigned char>(body[metaint]) * 16;
    const QByteArray block = body.mid(metaint + 1, blockBytes);
    // The title ends at the first NUL padding byte, or at the block's end if there is none.
    const QByteArray text = block.left(block.indexOf('\0') < 0 ? block.size() : block.indexOf('\0'));
    EXPECT_EQ(QString::fromUtf8(text), u"StreamTitle='Кино - Группа крови !';"_s);
    for (const char c : text)
        EXPECT_GE(static_cast<unsigned char>(c), 0x20) << "no control character";
    // U+0085 is C2 85 in UTF-8, bytes above 0x20 that the loop above would let through.
    EXPECT_FALSE(text.contains("\xC2\x85"));
    server.Stop();
}

// The -b value gives the bit rate and 128 is used when there is none; quoted words stay one
// argument.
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
    // Nothing listens on this free port, so every relay connection is refused.
    const uint16_t nobody = freePort();
    settings.relay.emplace();
    settings.relay->host = "127.0.0.1";
    settings.relay->port = nobody;
    settings.relay->password = "Very-Secret-7";
    ASSERT_TRUE(player.Play(tone(u"1k.mp3"_s, 1000)).ok());
    ASSERT_TRUE(start().ok());
    ASSERT_TRUE(server.Active());
    EXPECT_NEAR(dominantFrequency(listen(1), 0), 1000, 30);
    // Four lines are two failures and their retry notices, enough to see the pause grow from 1 s
    // to 2 s.
    ASSERT_TRUE(waitFor([&lines] { return lines.size() >= 4; }));
    server.Stop();
    // Host, port and mount path as the log names them.
    const QString place = u"127.0.0.1:"_s + QString::number(nobody) + u"/marvolin"_s;
    EXPECT_TRUE(lines[0].second);
    EXPECT_TRUE(lines[0].first.startsWith(u"Ретрансляция: не удалось подключиться к серверу Icecast "_s + place))
        << lines[0].first.toStdString();
    EXPECT_EQ(lines[1], std::pair(u"Ретрансляция: повторное подключение через 1 с"_s, false));
    EXPECT_EQ(lines[3], std::pair(u"Ретрансляция: повторное подключение через 2 с"_s, false));
    // The relay password must appear in no log line.
    for (const auto& [text, error] : lines)
        EXPECT_FALSE(text.contains(u"Very-Secret-7"_s));
}

}  // namespace

namespace {

// A relay switched on or changed on air starts at once, one left alone is not dropped, and the listeners stay.
TEST_F(ServerTest, RelaySettingsChangedOnAirTakeEffectWithoutDroppingListeners) {
    std::vector<QString> lines;
    QObject::connect(&server, &TBassSimpleServer::relayLog, &server,
                     [&lines](const QString& text, bool) { lines.push_back(text); });
    // A reference, so edits here change the settings that start() and applyOnAir are given.
    std::optional<engine::IcecastRelay::Settings>& relay = settings.relay;
    ASSERT_TRUE(player.Play(tone(u"1k.mp3"_s, 1000)).ok());
    ASSERT_TRUE(start().ok());
    client(u"curl"_s, {u"-s"_s, u"-N"_s, u"-o"_s, u"/dev/null"_s, u"--max-time"_s, u"20"_s, url()});
    ASSERT_TRUE(waitFor([this] { return server.IPClients.size() == 1; }));

    // Returns whether a restart is needed; unchanged settings need none and write no log line.
    EXPECT_FALSE(server.applyOnAir(settings)) << "nothing changed: no restart needed";
    pause(300);
    EXPECT_TRUE(lines.empty());
    relay.emplace();
    relay->host = "127.0.0.1";
    relay->port = freePort();
    // Turning the relay on starts it at once, seen by a log line naming its port.
    server.applyOnAir(settings);
    ASSERT_TRUE(waitFor([&lines] { return !lines.empty(); }));
    EXPECT_TRUE(lines.front().contains(QString::number(relay->port))) << lines.front().toStdString();

    // A copy, so settings keeps the old port for the comparison below.
    TBassSimpleServer::Settings moved = settings;
    moved.Port = freePort();
    // A new port returns true, while the running server keeps its port and its one listener.
    EXPECT_TRUE(server.applyOnAir(moved)) << "a new port waits for a restart";
    EXPECT_EQ(server.ServerPortReal(), static_cast<quint32>(settings.Port));
    EXPECT_EQ(server.IPClients.size(), 1);
    server.Stop();
}

}  // namespace
