#include "audio/engine/encoder_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>

#include "audio/engine/decoder.h"

extern char** environ;

namespace engine {

namespace {

// Sound waiting for the encoder beyond this is dropped rather than queued without end.
constexpr size_t kMostQueuedFrames = kSampleRate * 2;
constexpr size_t kWriteSamples = 4096 * kChannels;
// How long a stopping encoder gets to finish, and then to end once terminated.
constexpr int kGraceMs = 500;

}  // namespace

std::vector<std::string> splitCommandLine(const std::string& line) {
    std::vector<std::string> args;
    std::string current;
    bool inArg = false;
    char quote = 0;
    for (const char c : line) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                current += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            inArg = true;
        } else if (c == ' ' || c == '\t') {
            if (inArg)
                args.push_back(current);
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inArg)
        args.push_back(current);
    return args;
}

std::unique_ptr<EncoderProcess> EncoderProcess::start(const std::string& commandLine, Output output, Exit exited) {
    const std::vector<std::string> args = splitCommandLine(commandLine);
    if (args.empty())
        return nullptr;
    // A dead encoder must show as a failed write, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return nullptr;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Nothing else of ours: a listener's or the relay's socket held by the encoder would outlive our closing it.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // A group of its own, so that stopping it also reaches whatever it started.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(in[0]);
    close(out[1]);
    if (spawned != 0) {
        close(in[1]);
        close(out[0]);
        return nullptr;
    }
    std::unique_ptr<EncoderProcess> process(new EncoderProcess);
    process->m_pid = pid;
    process->m_stdin = in[1];
    process->m_stdout = out[0];
    process->m_output = std::move(output);
    process->m_exited = std::move(exited);
    process->m_writer = std::thread([p = process.get()] { p->writeLoop(); });
    process->m_reader = std::thread([p = process.get()] { p->readLoop(); });
    return process;
}

EncoderProcess::EncoderProcess() : m_queue(kMostQueuedFrames * kChannels) {}

void EncoderProcess::quiet() {
    m_stopping = true;
    wakeWriter();
}

EncoderProcess::~EncoderProcess() {
    quiet();
    // The writer closes the encoder's input, which lets it finish; the rest of its output is not needed.
    if (!threadsEnded(0)) {
        for (int waited = 0; waited < kGraceMs && !m_writerEnded; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::kill(-m_pid, SIGTERM);
        // Killed, its pipes break, so neither thread stays blocked on it.
        if (!threadsEnded(kGraceMs))
            ::kill(-m_pid, SIGKILL);
    }
    m_writer.join();
    m_reader.join();
    waitpid(m_pid, nullptr, 0);
}

bool EncoderProcess::endsWithin(int ms) const {
    for (int waited = 0; m_alive; waited += 5) {
        if (waited >= ms)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool EncoderProcess::finish(int ms) {
    m_draining = true;
    wakeWriter();
    return threadsEnded(ms);
}

bool EncoderProcess::threadsEnded(int ms) const {
    for (int waited = 0;; waited += 5) {
        if (m_writerEnded && m_readerEnded)
            return true;
        if (waited >= ms)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void EncoderProcess::wakeWriter() {
    m_wake.fetch_add(1, std::memory_order_release);
    m_wake.notify_one();
}

bool EncoderProcess::write(const int16_t* samples, int frames) {
    if (!m_alive)
        return true;
    if (!m_queue.pushAll(samples, static_cast<size_t>(frames) * kChannels))
        return false;
    // The writer is woken for a full chunk, not for every block: a wake-up costs more than the block's bytes, and
    // the encoder gains nothing from a smaller read.
    if (m_queue.readable() >= kWriteSamples)
        wakeWriter();
    return true;
}

void EncoderProcess::writeLoop() {
    std::vector<int16_t> chunk(kWriteSamples);
    while (!m_stopping) {
        const uint32_t seen = m_wake.load(std::memory_order_acquire);
        const size_t samples = m_queue.pop(chunk.data(), chunk.size());
        if (samples == 0) {
            if (m_draining)
                break;
            if (!m_stopping)
                m_wake.wait(seen, std::memory_order_acquire);
            continue;
        }
        // The samples are little-endian on every machine this runs on.
        const auto* bytes = reinterpret_cast<const uint8_t*>(chunk.data());
        size_t left = samples * sizeof(int16_t);
        while (left > 0 && m_alive) {
            const ssize_t n = ::write(m_stdin, bytes, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                m_alive = false;
            else {
                bytes += n;
                left -= static_cast<size_t>(n);
            }
        }
        if (!m_alive)
            break;
    }
    close(m_stdin);
    m_writerEnded = true;
}

void EncoderProcess::readLoop() {
    std::vector<uint8_t> buffer(16384);
    for (;;) {
        const ssize_t n = ::read(m_stdout, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // An encoder on its way out speaks for no stream any more: its last bytes could reach the next run's.
        if (!m_stopping)
            m_output(buffer.data(), static_cast<size_t>(n));
    }
    close(m_stdout);
    m_alive = false;
    if (!m_stopping && m_exited)
        m_exited();
    m_readerEnded = true;
}

}  // namespace engine
