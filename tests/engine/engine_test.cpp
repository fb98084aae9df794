// The engine on its own, without Qt: built a second time with ThreadSanitizer.
#include "audio/engine/engine.h"
#include "audio/engine/encoder_process.h"
#include "tests/support/heap_bytes.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A stereo sine encoded by lame; fixtures are made once per test program.
struct FixtureFolder {
    // The process id in the folder name gives each test program running at once its own folder, so
    // one program's cleanup cannot remove another's fixtures.
    fs::path path = fs::temp_directory_path() / ("engine-tests-" + std::to_string(::getpid()));
    FixtureFolder() { fs::create_directories(path); }
    ~FixtureFolder() { fs::remove_all(path); }
};

// Files are cached by length in tenths of a second: 1 s becomes tone10.mp3 and 30 s becomes
// tone300.mp3, and an existing file is returned without encoding again.
std::string toneFile(double seconds) {
    // A function-local static, so the folder is made on the first call and removed once when the
    // program exits.
    static const FixtureFolder folder;
    const fs::path& dir = folder.path;
    const fs::path mp3 = dir / ("tone" + std::to_string(static_cast<int>(seconds * 10)) + ".mp3");
    if (fs::exists(mp3))
        return mp3.string();
    const fs::path pcm = dir / "tone.raw";
    {
        std::ofstream out(pcm, std::ios::binary);
        // Each 16-bit sample is written twice, once for left and once for right, at amplitude
        // 10000 of 32767; 1 s gives 44100 frames.
        for (int i = 0; i < static_cast<int>(44100 * seconds); ++i) {
            const auto v = static_cast<int16_t>(10000 * std::sin(2 * M_PI * 440 * i / 44100.0));
            out.write(reinterpret_cast<const char*>(&v), 2);
            out.write(reinterpret_cast<const char*>(&v), 2);
        }
    }
    const std::string command = "lame -r -s 44.1 --bitwidth 16 --signed --little-endian -b 128 --quiet '" +
                                pcm.string() + "' '" + mp3.string() + "'";
    // EXPECT rather than ASSERT, because this function returns a value; a failed encode is
    // recorded and the path is still returned.
    EXPECT_EQ(std::system(command.c_str()), 0);
    return mp3.string();
}

// Collects notices as they arrive on the engine's notice thread.
struct Notices {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<engine::Notice> seen;

    // The channel id is ignored, so notices from every channel go into one list. The handler keeps
    // a pointer to this object.
    engine::Engine::NoticeHandler handler() {
        return [this](engine::ChannelId, engine::Notice notice) {
            std::lock_guard lock(mutex);
            seen.push_back(notice);
            arrived.notify_all();
        };
    }
    bool has(engine::Notice notice) {
        std::lock_guard lock(mutex);
        return std::find(seen.begin(), seen.end(), notice) != seen.end();
    }
    // The predicate is checked under the lock before any wait, so a notice that arrived earlier is
    // found at once. Returns false after 20 s.
    bool waitFor(engine::Notice notice) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(20),
                                [&] { return std::find(seen.begin(), seen.end(), notice) != seen.end(); });
    }
};

TEST(Engine, AFilePlaysToItsEndOnce) {
    Notices notices;  // outlives the engine, which may still deliver notices
    engine::Engine audio(engine::makeFastClock(), engine::makeNullSink());
    engine::ErrorCode error{};
    const auto id = audio.openFile(toneFile(1), notices.handler(), &error);
    ASSERT_NE(id, 0u);
    // Within 0.05 s of one second, that is 44100 plus or minus 2205 frames.
    EXPECT_NEAR(static_cast<double>(audio.lengthFrames(id)) / 44100, 1.0, 0.05);
    ASSERT_TRUE(audio.play(id, true, &error));
    ASSERT_TRUE(notices.waitFor(engine::Notice::End));
    EXPECT_NEAR(static_cast<double>(audio.positionFrames(id)) / 44100, 1.0, 0.05);
    audio.free(id);
    ASSERT_TRUE(notices.waitFor(engine::Notice::Free));
    // The lock is held while reading because the notice thread may still push into seen.
    std::lock_guard lock(notices.mutex);
    EXPECT_EQ(std::count(notices.seen.begin(), notices.seen.end(), engine::Notice::End), 1);
    EXPECT_FALSE(audio.exists(id));
}

TEST(Engine, ControlFromTheOwnerWhileTheOutputRuns) {
    Notices notices;  // outlives the engine, which may still deliver notices
    engine::Engine audio(engine::makeFastClock(), engine::makeNullSink());
    engine::ErrorCode error{};
    const auto id = audio.openFile(toneFile(30), notices.handler(), &error);
    ASSERT_NE(id, 0u);
    std::atomic<int64_t> fed{0};
    audio.setEncoderSource(id);
    audio.setEncoderFeed([&fed](const int16_t*, int count) {
        fed += count;
        return true;
    });
    audio.play(id, true, &error);
    std::vector<float> recent(1024 * 2);
    // Each of the five actions runs 40 times. Seeks land at (i*997) mod 1,102,500 frames, always
    // inside the first 25 s of the 30 s file; i = 2 seeks to frame 1994.
    for (int i = 0; i < 200; ++i) {
        switch (i % 5) {
            case 0:
                audio.pause(id);
                break;
            case 1:
                audio.play(id, false, &error);
                break;
            case 2:
                audio.seekFrames(id, (i * 997) % (44100 * 25));
                break;
            case 3:
                audio.setEqBands(id, {{1000, 0.7f, static_cast<float>(i % 12)}});
                break;
            case 4:
                audio.setVolume(id, static_cast<float>(i % 10) / 10);
                audio.setPan(id, -0.5f);
                audio.recentFrames(id, recent.data(), 1024);
                (void)audio.level(id);
                break;
        }
    }
    // Whatever the loop left, the channel is set playing so it can reach its end.
    audio.play(id, false, &error);
    ASSERT_TRUE(notices.waitFor(engine::Notice::End));
    audio.setEncoderFeed(nullptr);
    EXPECT_GT(fed.load(), 0);
    audio.free(id);
}

TEST(Engine, SourcesThatCannotOpenSayWhy) {
    engine::Engine audio(engine::makeFastClock(), engine::makeNullSink());
    engine::ErrorCode error{};
    EXPECT_EQ(audio.openFile("/nonexistent/x.mp3", nullptr, &error), 0u);
    EXPECT_EQ(error, engine::ErrorCode::FileOpen);
    EXPECT_EQ(engine::errorName(41), "BASS_ERROR_FILEFORM");
}

// A web server on 127.0.0.1 that misbehaves towards every client, for at most 30 s.
class HostileServer {
public:
    enum class Kind {
        Silent,         // accepts and never answers
        EndlessHeader,  // a header line that never ends
        EndlessBody,    // a header, then bytes that are no sound, for ever
    };
    // The address's port is left at zero, so the system picks a free loopback port, which
    // getsockname then reads back into m_port.
    explicit HostileServer(Kind kind) : m_kind(kind) {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(m_socket, 8);
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // serve accepts one client only; any later connection is never answered.
        m_thread = std::thread([this] { serve(); });
    }
    // shutdown wakes a serve thread still blocked in accept, so join returns even if no client
    // ever came.
    ~HostileServer() {
        m_stop = true;
        ::shutdown(m_socket, SHUT_RDWR);
        m_thread.join();
        ::close(m_socket);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/stream"; }

private:
    void serve() {
        const int client = ::accept(m_socket, nullptr, nullptr);
        if (client < 0)
            return;
        // A 100 ms send timeout lets a blocked send give up, so the loop sees m_stop or its 30 s
        // limit even when the client stops reading.
        const timeval wait{0, 100000};
        ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        // For EndlessHeader, the header line is never ended with CRLF, and the bytes that follow
        // are all 'a'.
        const std::string header = m_kind == Kind::EndlessHeader
                                       ? "HTTP/1.0 200 OK\r\nX-Endless: "
                                       : "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n";
        if (m_kind != Kind::Silent)
            ::send(client, header.data(), header.size(), MSG_NOSIGNAL);
        const std::vector<char> bytes(65536, m_kind == Kind::EndlessHeader ? 'a' : 'x');
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!m_stop && std::chrono::steady_clock::now() < until) {
            if (m_kind == Kind::Silent) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            // EAGAIN or EWOULDBLOCK mean only that the send timed out, so the loop keeps going;
            // any other error, such as the client closing, ends it.
            if (::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                break;
        }
        ::close(client);
    }

    Kind m_kind;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The channel of a web address is there at once, whatever the server does; one that never answers, never ends
// its header or sends no sound fails within the time limit with its reason, and memory stays bounded meanwhile.
TEST(Engine, AWebAddressOpensWithoutWaitingAndAHostileOneFailsInTime) {
    const struct {
        HostileServer::Kind kind;
        engine::ErrorCode why;
    } cases[] = {
        {HostileServer::Kind::Silent, engine::ErrorCode::Timeout},
        {HostileServer::Kind::EndlessHeader, engine::ErrorCode::Timeout},
        {HostileServer::Kind::EndlessBody, engine::ErrorCode::FileForm},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        Notices notices;  // outlives the engine's notices
        HostileServer server(c.kind);
        engine::Engine audio(engine::makeFastClock(), engine::makeNullSink());
        // With a 2 s limit, the polling below, at most 400 rounds of 50 ms or 20 s, should see the
        // failure long before it gives up.
        audio.setUrlTimeLimit(std::chrono::seconds(2));
        const engine::ChannelId id = audio.openUrl(server.url(), notices.handler());
        ASSERT_NE(id, 0u);
        engine::ErrorCode error{};
        // Play succeeds even though the server has not answered, because the channel exists before
        // any connection result.
        EXPECT_TRUE(audio.play(id, true, &error));
        // The heap is sampled every 50 ms, and most keeps the highest reading while the stream
        // fails.
        const int64_t before = heapBytes();
        int64_t most = before;
        for (int i = 0; i < 400 && !notices.has(engine::Notice::Failed); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            most = std::max(most, heapBytes());
        }
        ASSERT_TRUE(notices.waitFor(engine::Notice::Failed));
        EXPECT_EQ(audio.failure(id), c.why);
        EXPECT_TRUE(audio.ready(id)) << "a failed stream holds up no output";
        // 64 << 20 is 64 MiB of growth over the starting heap.
        EXPECT_LT(most - before, 64 << 20);
        audio.free(id);
    }
    // Nobody listening: refused at once.
    Notices notices;
    engine::Engine audio(engine::makeFastClock(), engine::makeNullSink());
    // Nothing is expected to listen on port 9 of the loopback address, so the connection is
    // refused and the reason is FileOpen, not Timeout.
    const engine::ChannelId id = audio.openUrl("http://127.0.0.1:9/none", notices.handler());
    ASSERT_TRUE(notices.waitFor(engine::Notice::Failed));
    EXPECT_EQ(audio.failure(id), engine::ErrorCode::FileOpen);
    audio.free(id);
}

}  // namespace

namespace {

TEST(EncoderProcess, AnEncoderThatNeverReadsIsStoppedWithoutHanging) {
    // It ignores the polite request too; its pipe fills at once, so the writer blocks on it. Ending must still
    // come back.
    auto encoder = engine::EncoderProcess::start(
        "sh -c \"trap '' TERM; exec sleep 600\"", [](const uint8_t*, size_t) {}, nullptr);
    ASSERT_TRUE(encoder);
    // The shell runs sleep for 600 s, so the process cannot end within 100 ms.
    EXPECT_FALSE(encoder->endsWithin(100));
    std::vector<int16_t> block(1024 * 2, 1000);
    int accepted = 0;
    // Each block is 1024 stereo frames of 16-bit samples, 4096 bytes, so 200 blocks are 819,200
    // bytes that nobody reads; write returns false for each block it drops.
    for (int i = 0; i < 200; ++i)
        accepted += encoder->write(block.data(), 1024) ? 1 : 0;
    EXPECT_LT(accepted, 200) << "a full queue drops and says so";
    encoder.reset();  // returns: the process is terminated, then killed
}

// The encoder gets its standard streams and nothing else of ours, however many descriptors we hold.
TEST(EncoderProcess, TheEncoderInheritsOnlyItsStandardStreams) {
    int held[2];
    ASSERT_EQ(pipe(held), 0);  // without close-on-exec, as a library's socket may be
    std::mutex mutex;
    std::string listed;
    // $$ is the shell's own process id, so this lists the descriptors the encoder process holds;
    // its standard output comes back through the callback.
    auto encoder = engine::EncoderProcess::start(
        "sh -c \"ls /proc/$$/fd\"",
        [&](const uint8_t* bytes, size_t count) {
            std::lock_guard lock(mutex);
            listed.append(reinterpret_cast<const char*>(bytes), count);
        },
        nullptr);
    ASSERT_TRUE(encoder);
    // The listing ends by itself; the wait of up to 5 s makes sure all output has arrived before
    // reset and the comparison.
    ASSERT_TRUE(encoder->endsWithin(5000));
    encoder.reset();
    std::lock_guard lock(mutex);
    // Only descriptors 0, 1 and 2 may appear; the held pipe ends, open without close-on-exec, must
    // not.
    EXPECT_EQ(listed, "0\n1\n2\n") << "what the shell held besides: " << listed;
    // The pipe stays open until after the check, so it was held for the whole run of the encoder.
    close(held[0]);
    close(held[1]);
}

}  // namespace
