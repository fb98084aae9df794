#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine/spsc_ring.h"

namespace engine {

// Splits a command line into arguments: blanks separate them, single or double quotes keep blanks inside one.
std::vector<std::string> splitCommandLine(const std::string& line);

// An external encoder started without a shell: raw 16-bit little-endian stereo 44100 Hz samples go to its
// standard input, and whatever it writes to its standard output is handed on, always, listener or not.
// write() is for the output thread and never blocks: a writer thread feeds the process from a fixed queue. The
// output callback and the exit callback run on the reader thread. Ending the object never waits on the process
// for long: one that does not read or does not finish is terminated, then killed.
class EncoderProcess {
public:
    using Output = std::function<void(const uint8_t* bytes, size_t count)>;
    using Exit = std::function<void()>;

    // Empty when the command cannot be started.
    static std::unique_ptr<EncoderProcess> start(const std::string& commandLine, Output output, Exit exited);
    ~EncoderProcess();
    EncoderProcess(const EncoderProcess&) = delete;
    EncoderProcess& operator=(const EncoderProcess&) = delete;

    // False when the queue had no room and the block was dropped (the encoder fell behind).
    bool write(const int16_t* samples, int frames);
    bool alive() const { return m_alive.load(); }
    // Waits up to `ms` milliseconds for the process to end; whether it did.
    bool endsWithin(int ms) const;
    // Owner thread, once nothing writes any more: the encoder takes everything queued, its input is closed, and
    // it gets up to `ms` milliseconds to end by itself, so a file it writes is complete. False when it did not.
    bool finish(int ms);
    // Any thread: nothing more is handed on or told of its exit, and its input closes, so it ends soon. For an
    // encoder about to be ended elsewhere (EncoderReaper).
    void quiet();

private:
    EncoderProcess();
    void writeLoop();
    void readLoop();
    void wakeWriter();
    // Waits up to `ms` milliseconds for both threads to finish their loops.
    bool threadsEnded(int ms) const;

    int m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
    Output m_output;
    Exit m_exited;
    std::atomic<bool> m_alive{true};
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_draining{false};

    SpscRing<int16_t> m_queue;  // output thread to writer thread
    std::atomic<uint32_t> m_wake{0};
    std::atomic<bool> m_writerEnded{false};
    std::atomic<bool> m_readerEnded{false};

    std::thread m_writer;
    std::thread m_reader;
};

}  // namespace engine
