#include "audio/engine/engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace engine {

namespace {

constexpr int kBlockFrames = 1024;
constexpr int kUrlTimeoutSeconds = 10;
// Later than this behind its schedule, the output starts counting afresh instead of rushing to catch up.
constexpr std::chrono::milliseconds kResyncAfter{250};

}  // namespace

Engine::Engine(std::unique_ptr<Clock> clock, std::unique_ptr<AudioSink> sink)
    : m_clock(std::move(clock)), m_sink(std::move(sink)) {
    m_playing = std::make_shared<const PlayingList>();
    m_noticeThread = std::thread([this] { noticeLoop(); });
    m_outputThread = std::thread([this] { outputLoop(); });
}

Engine::~Engine() {
    m_running = false;
    m_noticeReady.notify_all();
    m_outputThread.join();
    m_noticeThread.join();
    for (auto& [id, channel] : m_channels)
        channel->shutdown();
}

std::shared_ptr<Channel> Engine::find(ChannelId id) const {
    std::lock_guard lock(m_channelsMutex);
    const auto it = m_channels.find(id);
    return it == m_channels.end() ? nullptr : it->second;
}

bool Engine::exists(ChannelId id) const {
    return find(id) != nullptr;
}

ChannelId Engine::add(std::unique_ptr<SoundSource> decoder, bool network, NoticeHandler notices) {
    std::lock_guard lock(m_channelsMutex);
    const ChannelId id = m_nextId++;
    m_handlers[id] = std::move(notices);
    m_channels[id] = std::make_shared<Channel>(std::move(decoder), network, [this, id](Notice n) { post(id, n); });
    return id;
}

ChannelId Engine::openFile(const std::string& path, NoticeHandler notices, ErrorCode* error) {
    auto decoder = Decoder::openFile(path, error);
    return decoder ? add(std::move(decoder), false, std::move(notices)) : 0;
}

ChannelId Engine::openMemory(std::shared_ptr<const std::vector<uint8_t>> bytes, NoticeHandler notices,
                             ErrorCode* error) {
    auto decoder = Decoder::openMemory(std::move(bytes), error);
    return decoder ? add(std::move(decoder), false, std::move(notices)) : 0;
}

ChannelId Engine::openUrl(const std::string& url, NoticeHandler notices, ErrorCode* error) {
    auto decoder = Decoder::openUrl(url, kUrlTimeoutSeconds, error);
    return decoder ? add(std::move(decoder), true, std::move(notices)) : 0;
}

ChannelId Engine::openSource(std::unique_ptr<SoundSource> source, NoticeHandler notices) {
    return add(std::move(source), false, std::move(notices));
}

void Engine::setEncoderFeed(EncoderFeed feed) {
    auto shared = feed ? std::make_shared<EncoderFeed>(std::move(feed)) : nullptr;
    std::lock_guard lock(m_feedMutex);
    m_feed = std::move(shared);
}

void Engine::publishPlaying() {
    auto list = std::make_shared<PlayingList>();
    {
        std::lock_guard lock(m_channelsMutex);
        for (const auto& [id, channel] : m_channels)
            if (channel->state() == ChannelState::Playing)
                list->emplace_back(id, channel);
    }
    std::lock_guard lock(m_playingMutex);
    m_playing = std::move(list);
}

bool Engine::play(ChannelId id, bool restart, ErrorCode* error) {
    const auto channel = find(id);
    if (!channel) {
        *error = ErrorCode::Handle;
        return false;
    }
    channel->play(restart);
    publishPlaying();
    return true;
}

void Engine::pause(ChannelId id) {
    if (const auto channel = find(id)) {
        channel->pause();
        publishPlaying();
    }
}

void Engine::stop(ChannelId id) {
    const auto channel = find(id);
    if (!channel)
        return;
    channel->stop();
    publishPlaying();
    if (channel->network())
        free(id);
}

void Engine::free(ChannelId id) {
    std::shared_ptr<Channel> channel;
    {
        std::lock_guard lock(m_channelsMutex);
        const auto it = m_channels.find(id);
        if (it == m_channels.end())
            return;
        channel = it->second;
        m_channels.erase(it);
    }
    channel->stop();
    publishPlaying();
    channel->shutdown();
    post(id, Notice::Free);
}

int64_t Engine::positionFrames(ChannelId id) const {
    const auto channel = find(id);
    return channel ? channel->position() : 0;
}

int64_t Engine::lengthFrames(ChannelId id) const {
    const auto channel = find(id);
    return channel ? channel->length() : 0;
}

bool Engine::seekFrames(ChannelId id, int64_t frame) {
    const auto channel = find(id);
    return channel && channel->seek(frame);
}

SourceInfo Engine::info(ChannelId id) const {
    const auto channel = find(id);
    return channel ? channel->info() : SourceInfo{};
}

std::string Engine::metadata(ChannelId id) const {
    const auto channel = find(id);
    return channel ? channel->metadata() : std::string();
}

void Engine::setVolume(ChannelId id, float volume) {
    if (const auto channel = find(id))
        channel->setVolume(volume);
}

void Engine::setPan(ChannelId id, float pan) {
    if (const auto channel = find(id))
        channel->setPan(pan);
}

void Engine::setEqBands(ChannelId id, std::vector<PeakingBand> bands) {
    if (const auto channel = find(id))
        channel->setEqBands(std::move(bands));
}

uint32_t Engine::level(ChannelId id) const {
    const auto channel = find(id);
    return channel ? channel->level() : 0;
}

bool Engine::recentFrames(ChannelId id, float* frames, int count) const {
    const auto channel = find(id);
    if (!channel)
        return false;
    channel->recent(frames, count);
    return true;
}

void Engine::setTap(ChannelId id, Channel::Tap tap) {
    if (const auto channel = find(id))
        channel->setTap(std::move(tap));
}

void Engine::post(ChannelId id, Notice notice) {
    {
        std::lock_guard lock(m_noticeMutex);
        m_notices.emplace_back(id, notice);
    }
    m_noticeReady.notify_one();
}

void Engine::noticeLoop() {
    for (;;) {
        std::pair<ChannelId, Notice> next;
        {
            std::unique_lock lock(m_noticeMutex);
            m_noticeReady.wait(lock, [this] { return !m_running || !m_notices.empty(); });
            if (m_notices.empty())
                return;
            next = m_notices.front();
            m_notices.pop_front();
        }
        const auto [id, notice] = next;
        NoticeHandler handler;
        {
            std::lock_guard lock(m_channelsMutex);
            const auto it = m_handlers.find(id);
            if (it != m_handlers.end())
                handler = it->second;
            if (notice == Notice::Free && it != m_handlers.end())
                m_handlers.erase(it);
        }
        if (notice == Notice::End)
            publishPlaying();
        if (handler)
            handler(id, notice);
        if (notice == Notice::End)
            if (const auto channel = find(id); channel && channel->network())
                free(id);
    }
}

void Engine::outputLoop() {
    std::vector<float> mix(static_cast<size_t>(kBlockFrames) * kChannels);
    std::vector<int16_t> encoded(static_cast<size_t>(kBlockFrames) * kChannels);
    auto start = m_clock->now();
    int64_t framesSinceStart = 0;
    while (m_running) {
        std::fill(mix.begin(), mix.end(), 0.0f);
        std::shared_ptr<const PlayingList> playing;
        {
            std::lock_guard lock(m_playingMutex);
            playing = m_playing;
        }
        bool anything = false;
        std::fill(encoded.begin(), encoded.end(), int16_t(0));
        const ChannelId encoderSource = m_encoderSource.load();
        for (const auto& [id, channel] : *playing) {
            if (channel->state() != ChannelState::Playing)
                continue;
            anything = true;
            if (!channel->render(mix.data(), kBlockFrames, !m_clock->realTime())) {
                channel->stop();
                post(id, Notice::End);
            } else if (id == encoderSource) {
                int frames = 0;
                const float* block = channel->lastBlock(&frames);
                for (size_t i = 0; i < static_cast<size_t>(frames) * kChannels; ++i)
                    encoded[i] = static_cast<int16_t>(std::lround(std::clamp(block[i], -1.0f, 1.0f) * 32767));
            }
        }
        {
            // Held through the call, so that once setEncoderFeed() returns the old feed is never called again.
            std::lock_guard lock(m_feedMutex);
            if (m_feed) {
                (*m_feed)(encoded.data(), kBlockFrames);
                anything = true;
            }
        }
        m_sink->write(mix.data(), kBlockFrames);
        m_rendered += kBlockFrames;
        framesSinceStart += kBlockFrames;
        if (!m_clock->realTime() && !anything) {
            // Nothing to hurry for: a fast clock would only spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        const auto due = start + std::chrono::nanoseconds(framesSinceStart * 1'000'000'000LL / kSampleRate);
        if (m_clock->now() - due > kResyncAfter) {
            start = m_clock->now();
            framesSinceStart = 0;
            continue;
        }
        m_clock->sleepUntil(due);
    }
}

}  // namespace engine
