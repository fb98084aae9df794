/*
 * Records the bytes pushed in to one file per local hour, doing all file work on a writer thread
 * of its own. push() appends under the mutex to a bounded buffer. writeLoop() wakes every 200 ms,
 * or at once on stop, swaps that buffer out and feeds it to the frame chain and the pending bytes.
 * writeFrames() writes only up to the last known frame start, so each write ends where a frame
 * begins, and writeBytes() picks the file from the clock's hour. A failed open or write calls
 * fail(), which clears m_recording so the loop ends and later pushes are ignored.
 */
#include "audio/engine/air_recorder.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <regex>

namespace engine {

namespace {

// How long the writer waits for more bytes before writing what it has; stop() cuts the wait short
// through m_wake.
constexpr auto kWriteInterval = std::chrono::milliseconds(200);
// Bytes that never show a frame are not sound; they are let go rather than kept.
constexpr size_t kMostUnframedBytes = 256 * 1024;

// localtime_r writes into the caller's struct rather than a shared static one, so the writer
// thread and other callers of fileName() do not share a buffer.
std::tm localTime(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

}  // namespace

// Without a clock the recorder reads the system clock.
AirRecorder::AirRecorder(Clock clock) : m_clock(std::move(clock)) {
    if (!m_clock)
        m_clock = [] { return std::chrono::system_clock::now(); };
}

// Joining here keeps the writer thread from outliving the members it uses.
AirRecorder::~AirRecorder() {
    stop();
}

// The minutes are fixed at 00, so every instant in one local hour maps to the same name: 14:37 and
// 14:00 both give a name ending in 14-00.mp3.
std::string AirRecorder::fileName(std::chrono::system_clock::time_point when) {
    const std::tm local = localTime(when);
    char name[32];
    std::strftime(name, sizeof name, "%Y-%m-%d %H-00.mp3", &local);
    return name;
}

// stop() first joins any running writer, so the writer-only members can be reset here without a
// race. The buffer and stop flag are reset under the mutex because push() may run on another
// thread. m_recording is set before the thread starts so pushes are kept from then on.
void AirRecorder::start(const Settings& settings, Failed failed) {
    stop();
    m_settings = settings;
    m_failed = std::move(failed);
    m_chain.reset();
    m_pending.clear();
    m_pendingStart = 0;
    m_framed = false;
    {
        const std::lock_guard lock(m_mutex);
        m_buffer.clear();
        m_stopping = false;
    }
    m_recording = true;
    m_writer = std::thread([this] { writeLoop(); });
}

// The stop flag is set under the mutex so the writer's predicate wait cannot miss it; that pass
// writes all pending bytes and the file is closed before join returns.
void AirRecorder::stop() {
    if (!m_writer.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_writer.join();
    m_recording = false;
}

// The relaxed check lets pushes before start or after a failure return without the lock. A push
// that would take the buffer past kMostBufferedBytes is dropped whole and counted, never split.
void AirRecorder::push(const uint8_t* bytes, size_t count) {
    if (!m_recording.load(std::memory_order_relaxed))
        return;
    const std::lock_guard lock(m_mutex);
    if (m_buffer.size() + count > kMostBufferedBytes) {
        m_dropped += count;
        return;
    }
    m_buffer.insert(m_buffer.end(), bytes, bytes + count);
}

void AirRecorder::writeLoop() {
    // Swapping hands push() back an empty vector, keeping file work outside the lock.
    std::vector<uint8_t> taken;
    for (bool last = false; !last;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait_for(lock, kWriteInterval, [this] { return m_stopping; });
            last = m_stopping;
            taken.swap(m_buffer);
        }
        if (!m_recording.load())
            break;  // failed: what comes is let go
        // The chain sees every byte once, in stream order, so its frame starts are stream offsets
        // comparable with m_pendingStart.
        m_chain.feed(taken.data(), taken.size());
        m_pending.insert(m_pending.end(), taken.begin(), taken.end());
        taken.clear();
        if (!writeFrames(last))
            break;
    }
    closeFile();
}

// Once framed, writes from m_pendingStart to the last frame start and keeps that frame, which may
// still be incomplete; with all, writes everything. Example: 5000 pending bytes from offset 1000
// with the last start at 5200 writes 4200 bytes and keeps 800 from 5200. Before framing, discarded
// bytes move m_pendingStart on so offsets stay in stream terms.
bool AirRecorder::writeFrames(bool all) {
    const std::deque<uint64_t>& starts = m_chain.starts();
    if (!m_framed) {
        // The file begins with the first frame; whatever came before it is no sound.
        const uint64_t first = m_chain.frameAtOrAfter(m_pendingStart, UINT64_MAX);
        if (first == UINT64_MAX || first < m_pendingStart) {
            if (m_pending.size() > kMostUnframedBytes) {
                m_pendingStart += m_pending.size();
                m_pending.clear();
            }
            return true;
        }
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<ptrdiff_t>(first - m_pendingStart));
        m_pendingStart = first;
        m_framed = true;
    }
    // Up to the start of the last frame known: every frame before it is whole.
    const uint64_t end = all ? m_pendingStart + m_pending.size() : (starts.empty() ? m_pendingStart : starts.back());
    if (end <= m_pendingStart)
        return true;
    const auto count = static_cast<size_t>(end - m_pendingStart);
    if (!writeBytes(m_pending.data(), count))
        return false;
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<ptrdiff_t>(count));
    m_pendingStart = end;
    // Frame starts before what has been written are no longer needed to find the next cut.
    m_chain.forgetBefore(end);
    return true;
}

// The clock is read at each write, so a new hour's file opens at the first write after the hour
// turns, and that write starts at a frame. Append mode makes a restart within the same hour
// continue that hour's file.
bool AirRecorder::writeBytes(const uint8_t* bytes, size_t count) {
    // A new hour begins a new file here, where a frame begins.
    const std::string name = fileName(m_clock());
    if (!m_file || name != m_fileName) {
        closeFile();
        std::error_code error;
        std::filesystem::create_directories(m_settings.folder, error);
        const std::filesystem::path path = std::filesystem::path(m_settings.folder) / name;
        m_file = std::fopen(path.c_str(), "ab");
        if (!m_file) {
            fail(path.string() + ": " + std::strerror(errno));
            return false;
        }
        m_fileName = name;
        // Old files are pruned only when a new file is opened.
        removeOldFiles();
    }
    // Flushing each write makes a failure such as a full disk show at this write rather than at
    // close.
    if (std::fwrite(bytes, 1, count, m_file) != count || std::fflush(m_file) != 0) {
        fail((std::filesystem::path(m_settings.folder) / m_fileName).string() + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

// Only names matching the recorder's own pattern are touched. A file goes once the end of its hour
// is more than keepDays days back: with 30 days, the hour-14 file is removed from 15:00 thirty
// days later.
void AirRecorder::removeOldFiles() {
    static const std::regex pattern(R"((\d{4})-(\d{2})-(\d{2}) (\d{2})-00\.mp3)");
    const auto oldest = m_clock() - std::chrono::hours(24) * m_settings.keepDays;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(m_settings.folder, error)) {
        std::smatch match;
        const std::string name = item.path().filename().string();
        if (!item.is_regular_file(error) || !std::regex_match(name, match, pattern))
            continue;
        std::tm local{};
        local.tm_year = std::stoi(match[1].str()) - 1900;
        local.tm_mon = std::stoi(match[2].str()) - 1;
        local.tm_mday = std::stoi(match[3].str());
        local.tm_hour = std::stoi(match[4].str());
        // -1 lets mktime decide whether daylight time applied to that hour.
        local.tm_isdst = -1;
        // The hour a file holds ends an hour after its name's.
        const auto ended = std::chrono::system_clock::from_time_t(std::mktime(&local)) + std::chrono::hours(1);
        if (ended < oldest)
            std::filesystem::remove(item.path(), error);
    }
}

void AirRecorder::closeFile() {
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_fileName.clear();
}

// Closing first releases the file before the callback runs; clearing m_recording makes push()
// ignore input and writeLoop() stop.
void AirRecorder::fail(const std::string& reason) {
    closeFile();
    m_recording = false;
    if (m_failed)
        m_failed(reason);
}

}  // namespace engine
