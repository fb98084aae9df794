#include "audio/engine/channel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

constexpr size_t kRingFrames = kSampleRate * 3 / 2;  // decoded ahead: 1.5 s
constexpr int kDecodeChunk = 4096;                   // frames per decoder read
constexpr size_t kRecentFrames = 4096;               // kept for levels, spectra and oscilloscopes

}  // namespace

Channel::Channel(std::unique_ptr<SoundSource> decoder, bool network, NoticeSink notices)
    : m_decoder(std::move(decoder)),
      m_network(network),
      m_info(m_decoder->info()),
      m_length(m_decoder->info().lengthFrames),
      m_notices(std::move(notices)),
      m_ring(kRingFrames * kChannels),
      m_recent(kRecentFrames * kChannels) {
    m_thread = std::thread([this] { decodeLoop(); });
}

Channel::~Channel() {
    shutdown();
}

void Channel::shutdown() {
    {
        std::lock_guard lock(m_mutex);
        m_stopThread = true;
    }
    m_decoder->interrupt();
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

int64_t Channel::bufferedFrames() const {
    return static_cast<int64_t>(m_filled / kChannels);
}

void Channel::decodeLoop() {
    std::vector<float> chunk(static_cast<size_t>(kDecodeChunk) * kChannels);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this, &chunk] {
            return m_stopThread || m_seekTo || (!m_sourceEnded && m_ring.size() - m_filled >= chunk.size());
        });
        if (m_stopThread)
            return;
        if (m_seekTo) {
            const int64_t target = *m_seekTo;
            m_seekTo.reset();
            lock.unlock();
            m_decoder->seek(static_cast<double>(target) / kSampleRate);
            lock.lock();
            m_sourceEnded = false;
            continue;
        }
        const uint64_t generation = m_generation;
        lock.unlock();
        const int got = m_decoder->read(chunk.data(), kDecodeChunk);
        std::string title;
        const bool newTitle = m_decoder->takeMetadata(&title);
        lock.lock();
        if (newTitle) {
            m_metadata = title;
            m_notices(Notice::Meta);
        }
        if (generation != m_generation)
            continue;  // a seek came in meanwhile: this sound is from before it
        if (got == 0) {
            m_sourceEnded = true;
            m_changed.notify_all();
            continue;
        }
        size_t writeAt = (m_readAt + m_filled) % m_ring.size();
        for (size_t i = 0; i < static_cast<size_t>(got) * kChannels; ++i) {
            m_ring[writeAt] = chunk[i];
            writeAt = writeAt + 1 == m_ring.size() ? 0 : writeAt + 1;
        }
        m_filled += static_cast<size_t>(got) * kChannels;
        m_changed.notify_all();
    }
}

// State changes take the ring's lock, so once they return the output thread takes nothing more from the ring and
// the position stays where it is.
void Channel::play(bool restart) {
    if (restart)
        seek(0);
    std::lock_guard lock(m_mutex);
    m_state = ChannelState::Playing;
}

void Channel::pause() {
    std::lock_guard lock(m_mutex);
    if (m_state == ChannelState::Playing)
        m_state = ChannelState::Paused;
}

void Channel::stop() {
    std::lock_guard lock(m_mutex);
    m_state = ChannelState::Stopped;
}

bool Channel::seek(int64_t frame) {
    if (m_network || frame < 0 || (m_length >= 0 && frame > m_length))
        return false;
    {
        std::lock_guard lock(m_mutex);
        ++m_generation;
        m_seekTo = frame;
        m_readAt = 0;
        m_filled = 0;
        m_sourceEnded = false;
        m_position = frame;
    }
    m_changed.notify_all();
    m_notices(Notice::Seek);
    return true;
}

void Channel::setEqBands(std::vector<PeakingBand> bands) {
    std::lock_guard lock(m_eqMutex);
    m_pendingBands = std::move(bands);
}

void Channel::setTap(Tap tap) {
    auto shared = tap ? std::make_shared<Tap>(std::move(tap)) : nullptr;
    std::lock_guard lock(m_tapMutex);
    m_tap = std::move(shared);
}

std::string Channel::metadata() const {
    std::lock_guard lock(m_mutex);
    return m_metadata;
}

void Channel::recent(float* frames, int count) const {
    std::lock_guard lock(m_recentMutex);
    const size_t n = std::min<size_t>(static_cast<size_t>(count), kRecentFrames);
    size_t at = (m_recentAt + kRecentFrames - n) % kRecentFrames;
    for (size_t i = 0; i < n; ++i) {
        frames[2 * i] = m_recent[2 * at];
        frames[2 * i + 1] = m_recent[2 * at + 1];
        at = at + 1 == kRecentFrames ? 0 : at + 1;
    }
}

bool Channel::render(float* mix, int count, bool wait) {
    m_block.assign(static_cast<size_t>(count) * kChannels, 0.0f);
    m_lastFrames = 0;
    size_t taken = 0;
    bool ended = false;
    {
        std::unique_lock lock(m_mutex);
        if (wait)
            m_changed.wait_for(lock, std::chrono::seconds(10),
                               [&] { return m_stopThread || m_sourceEnded || bufferedFrames() >= count; });
        if (m_state != ChannelState::Playing)
            return true;
        taken = std::min<size_t>(m_filled, m_block.size());
        for (size_t i = 0; i < taken; ++i) {
            m_block[i] = m_ring[m_readAt];
            m_readAt = m_readAt + 1 == m_ring.size() ? 0 : m_readAt + 1;
        }
        m_filled -= taken;
        m_position += static_cast<int64_t>(taken / kChannels);
        ended = m_sourceEnded && m_filled == 0 && taken == 0;
    }
    m_changed.notify_all();
    if (ended)
        return false;

    const int frames = static_cast<int>(taken / kChannels);
    {
        std::unique_lock lock(m_eqMutex, std::try_to_lock);
        if (lock && m_pendingBands) {
            m_eq.setBands(*m_pendingBands);
            m_pendingBands.reset();
        }
    }
    m_eq.process(m_block.data(), frames);

    // Levels and the recent sound are taken after the equalizer and before volume and pan; callers scale.
    float peakLeft = 0;
    float peakRight = 0;
    {
        std::lock_guard lock(m_recentMutex);
        for (int i = 0; i < frames; ++i) {
            const float l = m_block[static_cast<size_t>(2 * i)];
            const float r = m_block[static_cast<size_t>(2 * i + 1)];
            peakLeft = std::max(peakLeft, std::fabs(l));
            peakRight = std::max(peakRight, std::fabs(r));
            m_recent[2 * m_recentAt] = l;
            m_recent[2 * m_recentAt + 1] = r;
            m_recentAt = m_recentAt + 1 == kRecentFrames ? 0 : m_recentAt + 1;
        }
    }
    auto toLevel = [](float peak) { return static_cast<uint32_t>(std::lround(std::min(peak, 1.0f) * 32768)); };
    m_level = toLevel(peakLeft) | (toLevel(peakRight) << 16);

    const float volume = m_volume.load();
    const float pan = m_pan.load();
    const float left = volume * (pan > 0 ? 1 - pan : 1);
    const float right = volume * (pan < 0 ? 1 + pan : 1);
    for (int i = 0; i < frames; ++i) {
        mix[2 * i] += m_block[static_cast<size_t>(2 * i)] * left;
        mix[2 * i + 1] += m_block[static_cast<size_t>(2 * i + 1)] * right;
    }
    m_lastFrames = frames;
    std::shared_ptr<Tap> tap;
    {
        std::lock_guard lock(m_tapMutex);
        tap = m_tap;
    }
    if (tap)
        (*tap)(m_block.data(), frames);
    return true;
}

}  // namespace engine
