// The relay against a real Icecast 2 on 127.0.0.1, started here with its own configuration in a temporary folder.
#include "audio/engine/icecast_relay.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine/stream_server.h"
#include "tests/support/ports.h"

namespace {

using namespace std::chrono_literals;
using engine::IcecastRelay;
namespace fs = std::filesystem;

// Runs a shell command through popen and returns what it printed on standard output; an empty
// string covers both a command that printed nothing and one that could not start, and the exit
// status is discarded.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// An Icecast 2 of the test's own: a port, a source password, its folder; start() and stop() as often as needed.
class Icecast {
public:
    // The port comes from freePort once, at construction, and is kept across restarts, so a relay
    // can reconnect to the same address after stop() and start().
    Icecast() : m_port(freePort()) {
        char pattern[] = "/tmp/icecast-test-XXXXXX";
        // mkdtemp fills in the XXXXXX of the pattern in place; configuration and logs live in this
        // folder, which is removed with the object.
        m_dir = mkdtemp(pattern);
        fs::create_directories(m_dir / "log");
        // Icecast refuses to run as root: it then changes to its own user once its port is open.
        const passwd* user = geteuid() == 0 ? getpwnam("icecast2") : nullptr;
        std::ofstream(m_dir / "icecast.xml")
            << "<icecast><limits><clients>20</clients><sources>4</sources></limits>"
               "<authentication><source-password>hackme-source</source-password><admin-user>admin</admin-user>"
               "<admin-password>hackme-admin</admin-password></authentication><hostname>127.0.0.1</hostname>"
               "<listen-socket><port>"
            << m_port << "</port><bind-address>127.0.0.1</bind-address></listen-socket><paths><basedir>"
            << m_dir.string() << "</basedir><logdir>" << (m_dir / "log").string()
            << "</logdir><webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot>"
               "</paths><logging><errorlog>error.log</errorlog><loglevel>2</loglevel></logging><security><chroot>0"
               "</chroot>"
            << (user ? "<changeowner><user>icecast2</user><group>icecast</group></changeowner>" : "")
            << "</security></icecast>";
        // Once Icecast drops to its own user it must still read the configuration and write its
        // log, so the folder is opened for traversal and the three paths are given to that user;
        // chown failures are ignored.
        if (user) {
            fs::permissions(m_dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
            for (const auto& path : {m_dir, m_dir / "log", m_dir / "icecast.xml"})
                (void)chown(path.c_str(), user->pw_uid, user->pw_gid);
        }
    }
    // stop() runs first so the server is gone before its folder is removed.
    ~Icecast() {
        stop();
        fs::remove_all(m_dir);
    }

    bool start() {
        const std::string config = (m_dir / "icecast.xml").string();
        // The child sends its standard output and error to /dev/null, keeping the server's own
        // output out of the test log.
        m_pid = fork();
        if (m_pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            // execlp searches PATH, as the skip check in SetUp does; if it fails, _exit(127) ends
            // the child without running the test process's exit handlers or flushing its copied
            // stdio buffers.
            execlp("icecast2", "icecast2", "-c", config.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Up to 100 polls 100 ms apart, plus each curl's own wait; the server counts as started
        // once its status page answers with anything.
        for (int i = 0; i < 100; ++i) {
            if (!status().empty())
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    // A pid of -1 marks no server, so stop() from the test and again from the destructor kills and
    // reaps only once.
    void stop() {
        if (m_pid <= 0)
            return;
        // SIGTERM, then waitpid, so the process is reaped before start() may run a new one.
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    // Icecast's status page, as JSON; empty while it does not answer.
    std::string status() const {
        // curl -s prints nothing on failure and gives up after 2 s, so the result is empty while
        // nothing answers on the port.
        return run("curl -s --max-time 2 http://127.0.0.1:" + std::to_string(m_port) + "/status-json.xsl");
    }
    uint16_t port() const { return m_port; }
    // Settings that match this server: its host, its port and the source password of the
    // configuration; the description is non-ASCII text.
    IcecastRelay::Settings relaySettings() const {
        IcecastRelay::Settings settings;
        settings.host = "127.0.0.1";
        settings.port = m_port;
        settings.password = "hackme-source";
        settings.name = "Marvolin";
        settings.genre = "Rock";
        settings.description = "Проверка";
        return settings;
    }

private:
    uint16_t m_port;
    fs::path m_dir;
    pid_t m_pid = -1;
};

// The relay's events, to wait on.
class Seen {
public:
    // The relay's callback; the lock pairs with waitFor, which may be waiting on another thread,
    // and notify_all wakes it to recount.
    void operator()(const IcecastRelay::Event& e) {
        std::lock_guard lock(m_mutex);
        m_events.push_back(e);
        m_changed.notify_all();
    }
    // `n` counts every event of that kind so far, not new ones, so waiting for a second connection
    // asks for 2; returns false once `within` passes.
    bool waitFor(IcecastRelay::Event::Kind kind, size_t n, std::chrono::seconds within = 30s) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, within, [&] { return countLocked(kind) >= n; });
    }
    size_t count(IcecastRelay::Event::Kind kind) {
        std::lock_guard lock(m_mutex);
        return countLocked(kind);
    }
    std::vector<IcecastRelay::Event> events() {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    // Caller holds m_mutex.
    size_t countLocked(IcecastRelay::Event::Kind kind) const {
        return static_cast<size_t>(
            std::count_if(m_events.begin(), m_events.end(), [kind](const auto& e) { return e.kind == kind; }));
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<IcecastRelay::Event> m_events;
};

// An MP3 of a tone, pushed at 128 kbit/s on a thread of its own, to the relay and a local listener server.
class TonePusher {
public:
    // ffmpeg writes a 60 s, 440 Hz stereo MP3 at 128 kbit/s; if it cannot, the file is empty, the
    // thread ends at once and ready() reports false.
    TonePusher(const fs::path& file, const std::function<void(const uint8_t*, size_t)>& push) {
        run("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=60 -ac 2 -ar 44100 -c:a libmp3lame -b:a 128k "
            "'" +
            file.string() + "'");
        std::ifstream in(file, std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        m_thread = std::thread([this, push] {
            size_t at = 0;
            while (!m_stop && !m_bytes.empty()) {
                // 1600 bytes every 100 ms is 16000 bytes a second, the 128 kbit/s of the file, so
                // receivers get it at about the pace it plays.
                const size_t n = std::min<size_t>(1600, m_bytes.size() - at);
                push(m_bytes.data() + at, n);
                // Wraps to the start after the last, possibly shorter, piece, so the tone loops
                // for as long as a test runs.
                at = (at + n) % m_bytes.size();
                std::this_thread::sleep_for(100ms);
            }
        });
    }
    // The thread reads m_bytes and m_stop through `this`, so it is joined here, before the members
    // are destroyed.
    ~TonePusher() {
        m_stop = true;
        m_thread.join();
    }
    bool ready() const { return !m_bytes.empty(); }

private:
    std::vector<uint8_t> m_bytes;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The tone a listener hears on a URL for a moment, from its rising zero crossings; 0 when it heard nothing.
double heardFrequency(const std::string& url, const fs::path& raw) {
    // Two seconds of the stream decoded to mono 16-bit samples at 44100 Hz; `timeout` bounds a
    // connection that never delivers.
    run("timeout 20 ffmpeg -v error -nostdin -y -i " + url + " -t 2 -f s16le -ac 1 -ar 44100 '" + raw.string() + "'");
    std::ifstream in(raw, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t count = bytes.size() / 2;
    // Less than one second of samples counts as having heard nothing.
    if (count < 44100)
        return 0;
    std::vector<int16_t> samples(count);
    std::memcpy(samples.data(), bytes.data(), count * 2);
    int crossings = 0;
    // A pure tone rises through zero once per cycle: 2 s give 88200 samples and about 880
    // crossings, and 880 · 44100 / 88200 = 440.
    for (size_t i = 1; i < count; ++i)
        crossings += samples[i - 1] < 0 && samples[i] >= 0;
    return crossings * 44100.0 / static_cast<double>(count);
}

// A title as Icecast's status page writes it: letters beyond ASCII as character references.
std::string statusTitle(const std::u32string& title) {
    // Each code point above 127 becomes a decimal reference, é (U+00E9) as &#233;; ASCII passes
    // through, and the JSON key and quotes are included so find() matches the whole value.
    std::string out = R"("title":")";
    for (const char32_t c : title)
        out += c < 128 ? std::string(1, static_cast<char>(c)) : "&#" + std::to_string(static_cast<uint32_t>(c)) + ";";
    return out + "\"";
}

class IcecastRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipped rather than failed when icecast2 is not on PATH; otherwise every test starts
        // with a running server.
        if (run("command -v icecast2").empty())
            GTEST_SKIP() << "icecast2 is not installed (scripts/install-deps.sh --tests installs it)";
        ASSERT_TRUE(icecast.start());
    }
    fs::path temp(const std::string& name) const {
        // The process id in the name keeps concurrent runs of the suite from sharing files.
        return fs::temp_directory_path() / (std::to_string(getpid()) + "-" + name);
    }

    // A fresh server, port and folder per test; its destructor stops the server after the test.
    Icecast icecast;
    Seen seen;
};

TEST_F(IcecastRelayTest, ListenersOfTheMountHearTheStreamAndSeeItsTitleAcrossARestart) {
    IcecastRelay relay([this](const auto& e) { seen(e); });
    relay.start(icecast.relaySettings());
    TonePusher tone(temp("relay-tone.mp3"), [&relay](const uint8_t* b, size_t n) { relay.push(b, n); });
    ASSERT_TRUE(tone.ready());
    // The title is set only after the relay is connected, so the update has a mount to reach.
    ASSERT_TRUE(seen.waitFor(IcecastRelay::Event::Kind::Connected, 1));
    relay.setTitle("Кино - Группа крови");
    // The mount path the relay's source request uses, as the request test below checks.
    const std::string mount = "http://127.0.0.1:" + std::to_string(icecast.port()) + "/marvolin";
    const double heard = heardFrequency(mount, temp("relay-heard.raw"));
    EXPECT_NEAR(heard, 440, 20);
    // Polls the status page up to 50 times, 100 ms apart, until it holds `text`, and returns the
    // last page either way so a failed expectation prints it.
    auto statusWith = [this](const std::string& text) {
        std::string status;
        for (int i = 0; i < 50 && status.find(text) == std::string::npos; ++i) {
            std::this_thread::sleep_for(100ms);
            status = icecast.status();
        }
        return status;
    };
    std::string status = statusWith(statusTitle(U"Кино - Группа крови"));
    EXPECT_NE(status.find(statusTitle(U"Кино - Группа крови")), std::string::npos) << status;
    EXPECT_NE(status.find(R"("server_name":"Marvolin")"), std::string::npos) << status;

    // The server goes away under the relay: it must report Dropped, then reconnect by itself once
    // the server is back on the same port; Connected counts are cumulative, hence 2.
    icecast.stop();
    ASSERT_TRUE(seen.waitFor(IcecastRelay::Event::Kind::Dropped, 1));
    ASSERT_TRUE(icecast.start());
    ASSERT_TRUE(seen.waitFor(IcecastRelay::Event::Kind::Connected, 2)) << "the relay comes back by itself";
    // The restarted server keeps nothing from before, so this title must arrive through the new
    // connection.
    relay.setTitle("ДДТ - Осень");
    status = statusWith(statusTitle(U"ДДТ - Осень"));
    EXPECT_NE(status.find(statusTitle(U"ДДТ - Осень")), std::string::npos) << status;
    EXPECT_NEAR(heardFrequency(mount, temp("relay-heard.raw")), 440, 20);
    relay.stop();
}

TEST_F(IcecastRelayTest, ARelayStoppedWhileSendingIsHeardAgainAfterItsNextStart) {
    IcecastRelay relay([this](const auto& e) { seen(e); });
    // Zero bytes suffice: only the pending send matters here, not what it carries.
    const std::vector<uint8_t> piece(1600, 0);
    const std::string mount = "http://127.0.0.1:" + std::to_string(icecast.port()) + "/marvolin";
    // Stopped right after a push, a send is still due: the next start must not be left waiting for it.
    for (size_t starts = 1; starts <= 3; ++starts) {
        // Each round starts, waits for its own connection (the cumulative count equals the round),
        // pushes once and stops at once, leaving a send due.
        relay.start(icecast.relaySettings());
        ASSERT_TRUE(seen.waitFor(IcecastRelay::Event::Kind::Connected, starts));
        relay.push(piece.data(), piece.size());
        relay.stop();
    }
    // After three such stops the fourth start must still connect and carry real audio to a
    // listener.
    relay.start(icecast.relaySettings());
    ASSERT_TRUE(seen.waitFor(IcecastRelay::Event::Kind::Connected, 4));
    TonePusher tone(temp("relay-restart.mp3"), [&relay](const uint8_t* b, size_t n) { relay.push(b, n); });
    ASSERT_TRUE(tone.ready());
    EXPECT_NEAR(heardFrequency(mount, temp("relay-restart.raw")), 440, 20);
    relay.stop();
}

TEST_F(IcecastRelayTest, AWrongPasswordIsToldAndRetriedWithGrowingPausesWhileLocalListenersGoOn) {
    // Port 0 lets the system choose; start() returns the port in use, and 0 means it did not
    // start.
    engine::StreamServer server([](const engine::StreamServer::Event&) {});
    engine::StreamServer::Settings local;
    local.port = 0;
    const uint16_t localPort = server.start(local);
    ASSERT_NE(localPort, 0);
    IcecastRelay relay([this](const auto& e) { seen(e); });
    auto settings = icecast.relaySettings();
    // A password the server rejects; the relay keeps trying while the local server serves on.
    settings.password = "wrong-Secret-42";
    relay.start(settings);
    // The same bytes go to both, so the local listener hears the tone while the relay is refused.
    TonePusher tone(temp("relay-tone2.mp3"), [&](const uint8_t* b, size_t n) {
        relay.push(b, n);
        server.push(b, n);
    });
    // Three refusals, so at least three pauses were announced before the check below.
    ASSERT_TRUE(seen.waitFor(IcecastRelay::Event::Kind::Refused, 3));
    EXPECT_NEAR(heardFrequency("http://127.0.0.1:" + std::to_string(localPort) + "/", temp("local-heard.raw")), 440,
                20);
    relay.stop();
    std::vector<int> pauses;
    // Every event is checked: refusals must name the HTTP 401 status, and Retrying events carry
    // their pause in seconds.
    for (const auto& e : seen.events()) {
        EXPECT_EQ(e.text.find("wrong-Secret-42"), std::string::npos) << "no event tells the password";
        if (e.kind == IcecastRelay::Event::Kind::Refused) {
            EXPECT_NE(e.text.find("401"), std::string::npos) << e.text;
        }
        if (e.kind == IcecastRelay::Event::Kind::Retrying)
            pauses.push_back(e.seconds);
    }
    ASSERT_GE(pauses.size(), 3u);
    // The first three pauses double: 1, 2, then 4 seconds.
    EXPECT_EQ(std::vector<int>(pauses.begin(), pauses.begin() + 3), (std::vector<int>{1, 2, 4}));
    // With the password wrong the relay never connects even once.
    EXPECT_EQ(seen.count(IcecastRelay::Event::Kind::Connected), 0u);
    server.stop();
}

TEST(IcecastRequests, SourceAndMetadataRequests) {
    IcecastRelay::Settings settings;
    settings.host = "ice.example";
    settings.port = 8010;
    // A colon inside the password must survive Basic authentication, where user and password are
    // joined with a colon before encoding.
    settings.password = "pa:ss";
    settings.name = "Радио\r\nX-Evil: 1";
    const std::string source = engine::icecastSourceRequest(settings);
    // rfind(…, 0) == 0 tests that the request starts with this text: the method, the mount, and a
    // Host header with the port.
    EXPECT_EQ(source.rfind("PUT /marvolin HTTP/1.1\r\nHost: ice.example:8010\r\n", 0), 0u) << source;
    EXPECT_NE(source.find("Authorization: Basic " + engine::base64("source:pa:ss") + "\r\n"), std::string::npos);
    // CR and LF each become a space, so the two line breaks turn into two spaces and the name
    // stays on one header line.
    EXPECT_NE(source.find("ice-name: Радио  X-Evil: 1\r\n"), std::string::npos) << "no header can be smuggled in";
    // Two fixed encodings check the padding: 13 input bytes end in "==", two bytes in one "=".
    EXPECT_EQ(engine::base64("source:hackme"), "c291cmNlOmhhY2ttZQ==");
    EXPECT_EQ(engine::base64("ab"), "YWI=");
    // The title is percent-encoded byte by byte: space as %20, & as %26, and each UTF-8 byte of a
    // non-ASCII letter as its own %XX.
    const std::string meta = engine::icecastMetadataRequest(settings, "A & B - Ц");
    EXPECT_EQ(meta.rfind("GET /admin/metadata?mode=updinfo&charset=UTF-8&mount=/marvolin&song=A%20%26%20B%20-%20%D0%A6 "
                         "HTTP/1.0\r\n",
                         0),
              0u)
        << meta;
}

}  // namespace
