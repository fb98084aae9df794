#include "audio/engine/encoder_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include "audio/engine/decoder.h"

extern char** environ;

namespace engine {

namespace {

// Sound waiting for the encoder beyond this is dropped rather than queued without end.
constexpr size_t kMostQueuedFrames = kSampleRate * 2;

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
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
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

EncoderProcess::~EncoderProcess() {
    m_stopping = true;
    m_ready.notify_all();
    m_writer.join();  // closes the encoder's input, so it finishes and closes its output
    if (m_pid > 0)
        ::kill(m_pid, SIGTERM);
    m_reader.join();
    if (m_pid > 0)
        waitpid(m_pid, nullptr, 0);
}

void EncoderProcess::write(const int16_t* samples, int frames) {
    if (!m_alive)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_queuedFrames + static_cast<size_t>(frames) > kMostQueuedFrames)
            return;
        m_queue.emplace_back(samples, samples + static_cast<size_t>(frames) * kChannels);
        m_queuedFrames += static_cast<size_t>(frames);
    }
    m_ready.notify_one();
}

void EncoderProcess::writeLoop() {
    for (;;) {
        std::vector<int16_t> chunk;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                break;
            chunk = std::move(m_queue.front());
            m_queue.pop_front();
            m_queuedFrames -= chunk.size() / kChannels;
        }
        // The samples are little-endian on every machine this runs on.
        const auto* bytes = reinterpret_cast<const uint8_t*>(chunk.data());
        size_t left = chunk.size() * sizeof(int16_t);
        while (left > 0) {
            const ssize_t n = ::write(m_stdin, bytes, left);
            if (n <= 0) {
                if (n < 0 && errno == EINTR)
                    continue;
                m_alive = false;
                break;
            }
            bytes += n;
            left -= static_cast<size_t>(n);
        }
        if (!m_alive)
            break;
    }
    close(m_stdin);
}

void EncoderProcess::readLoop() {
    std::vector<uint8_t> buffer(16384);
    for (;;) {
        const ssize_t n = ::read(m_stdout, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        m_output(buffer.data(), static_cast<size_t>(n));
    }
    close(m_stdout);
    m_alive = false;
    if (!m_stopping && m_exited)
        m_exited();
}

}  // namespace engine
