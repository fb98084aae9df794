// The engine on its own, without Qt: built a second time with ThreadSanitizer.
#include "audio/engine/engine.h"
#include "audio/engine/encoder_process.h"

#include <gtest/gtest.h>

#include <unistd.h>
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
    fs::path path = fs::temp_directory_path() / ("engine-tests-" + std::to_string(::getpid()));
    FixtureFolder() { fs::create_directories(path); }
    ~FixtureFolder() { fs::remove_all(path); }
};

std::string toneFile(double seconds) {
    static const FixtureFolder folder;
    const fs::path& dir = folder.path;
    const fs::path mp3 = dir / ("tone" + std::to_string(static_cast<int>(seconds * 10)) + ".mp3");
    if (fs::exists(mp3))
        return mp3.string();
    const fs::path pcm = dir / "tone.raw";
    {
        std::ofstream out(pcm, std::ios::binary);
        for (int i = 0; i < static_cast<int>(44100 * seconds); ++i) {
            const auto v = static_cast<int16_t>(10000 * std::sin(2 * M_PI * 440 * i / 44100.0));
            out.write(reinterpret_cast<const char*>(&v), 2);
            out.write(reinterpret_cast<const char*>(&v), 2);
        }
    }
    const std::string command = "lame -r -s 44.1 --bitwidth 16 --signed --little-endian -b 128 --quiet '" +
                                pcm.string() + "' '" + mp3.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return mp3.string();
}

// Collects notices as they arrive on the engine's notice thread.
struct Notices {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<engine::Notice> seen;

    engine::Engine::NoticeHandler handler() {
        return [this](engine::ChannelId, engine::Notice notice) {
            std::lock_guard lock(mutex);
            seen.push_back(notice);
            arrived.notify_all();
        };
    }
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
    EXPECT_NEAR(static_cast<double>(audio.lengthFrames(id)) / 44100, 1.0, 0.05);
    ASSERT_TRUE(audio.play(id, true, &error));
    ASSERT_TRUE(notices.waitFor(engine::Notice::End));
    EXPECT_NEAR(static_cast<double>(audio.positionFrames(id)) / 44100, 1.0, 0.05);
    audio.free(id);
    ASSERT_TRUE(notices.waitFor(engine::Notice::Free));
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
    EXPECT_EQ(audio.openUrl("http://127.0.0.1:9/none", nullptr, &error), 0u);
    EXPECT_EQ(error, engine::ErrorCode::FileOpen);
    EXPECT_EQ(engine::errorName(41), "BASS_ERROR_FILEFORM");
}

}  // namespace

namespace {

TEST(EncoderProcess, AnEncoderThatNeverReadsIsStoppedWithoutHanging) {
    // It ignores the polite request too; its pipe fills at once, so the writer blocks on it. Ending must still
    // come back.
    auto encoder = engine::EncoderProcess::start(
        "sh -c \"trap '' TERM; exec sleep 600\"", [](const uint8_t*, size_t) {}, nullptr);
    ASSERT_TRUE(encoder);
    EXPECT_FALSE(encoder->endsWithin(100));
    std::vector<int16_t> block(1024 * 2, 1000);
    int accepted = 0;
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
    auto encoder = engine::EncoderProcess::start(
        "sh -c \"ls /proc/$$/fd\"",
        [&](const uint8_t* bytes, size_t count) {
            std::lock_guard lock(mutex);
            listed.append(reinterpret_cast<const char*>(bytes), count);
        },
        nullptr);
    ASSERT_TRUE(encoder);
    ASSERT_TRUE(encoder->endsWithin(5000));
    encoder.reset();
    std::lock_guard lock(mutex);
    EXPECT_EQ(listed, "0\n1\n2\n") << "what the shell held besides: " << listed;
    close(held[0]);
    close(held[1]);
}

}  // namespace
