#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio/engine/frame_chain.h"

namespace engine {

// A recording of the air: the encoder's MP3 output, exactly what listeners get, written to one file per hour of
// local time ("2026-12-13 14-00.mp3") in a folder. Every file begins at a frame, so each plays from its first
// byte; files older than the days kept are removed when a new file begins. A write that fails (a full disk)
// ends the recording and says why; the stream is not touched.
//
// Threads: start() and stop() for the owner; push() for the encoder's reader, which it never holds up: bytes are
// appended to a bounded buffer (dropped and counted when the writer is far behind) and a writer thread of its own
// does the file work. The failure callback runs on the writer thread.
class AirRecorder {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using Failed = std::function<void(const std::string& reason)>;
    struct Settings {
        std::string folder;
        int keepDays = 30;
    };
    static constexpr size_t kMostBufferedBytes = 4 * 1024 * 1024;

    explicit AirRecorder(Clock clock = {});
    ~AirRecorder();
    AirRecorder(const AirRecorder&) = delete;
    AirRecorder& operator=(const AirRecorder&) = delete;

    // Owner thread, while not recording: the time that names the files (tests move it on).
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // A recording already running is ended first.
    void start(const Settings& settings, Failed failed);
    // Writes out what has come and closes the file.
    void stop();
    bool recording() const { return m_recording.load(); }
    uint64_t droppedBytes() const { return m_dropped.load(); }

    void push(const uint8_t* bytes, size_t count);

    // The file name of the hour `when` falls in, local time.
    static std::string fileName(std::chrono::system_clock::time_point when);

private:
    void writeLoop();
    // Writes every whole frame received; with `all` the rest as well (the recording ends).
    bool writeFrames(bool all);
    bool writeBytes(const uint8_t* bytes, size_t count);
    void removeOldFiles();
    void closeFile();
    void fail(const std::string& reason);

    Clock m_clock;
    Settings m_settings;
    Failed m_failed;
    std::atomic<bool> m_recording{false};
    std::atomic<uint64_t> m_dropped{0};

    std::mutex m_mutex;  // the buffer and the stop request; never held during file work
    std::condition_variable m_wake;
    std::vector<uint8_t> m_buffer;
    bool m_stopping = false;

    // Writer thread only.
    FrameChain m_chain;
    std::vector<uint8_t> m_pending;  // received, not yet written, from stream offset m_pendingStart
    uint64_t m_pendingStart = 0;
    bool m_framed = false;  // the first frame has been found
    std::FILE* m_file = nullptr;
    std::string m_fileName;

    std::thread m_writer;
};

}  // namespace engine
