#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

// Splits a command line into arguments: blanks separate them, single or double quotes keep blanks inside one.
std::vector<std::string> splitCommandLine(const std::string& line);

// An external encoder started without a shell: raw 16-bit little-endian stereo 44100 Hz samples go to its
// standard input, and whatever it writes to its standard output is handed on, always, listener or not.
// write() is for the output thread and never blocks: a writer thread feeds the process. The output callback and
// the exit callback run on the reader thread.
class EncoderProcess {
public:
    using Output = std::function<void(const uint8_t* bytes, size_t count)>;
    using Exit = std::function<void()>;

    // Empty when the command cannot be started.
    static std::unique_ptr<EncoderProcess> start(const std::string& commandLine, Output output, Exit exited);
    ~EncoderProcess();

    void write(const int16_t* samples, int frames);
    bool alive() const { return m_alive.load(); }

private:
    EncoderProcess() = default;
    void writeLoop();
    void readLoop();

    int m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
    Output m_output;
    Exit m_exited;
    std::atomic<bool> m_alive{true};
    std::atomic<bool> m_stopping{false};

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::vector<int16_t>> m_queue;
    size_t m_queuedFrames = 0;

    std::thread m_writer;
    std::thread m_reader;
};

}  // namespace engine
