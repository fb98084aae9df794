#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine/audio_error.h"
#include "audio/engine/audio_sink.h"
#include "audio/engine/channel.h"
#include "audio/engine/clock.h"

namespace engine {

// The audio engine: channels opened from files, memory or web addresses, mixed by one output thread that the
// clock paces and handed to the sink. All channels play at 44100 Hz stereo.
//
// Threads: every public function is for the owner's thread (the GUI), except where a comment says otherwise.
// Notices are delivered on the engine's own notice thread, in the order they arose; a handler must not block.
class Engine {
public:
    using NoticeHandler = std::function<void(ChannelId, Notice)>;

    Engine(std::unique_ptr<Clock> clock, std::unique_ptr<AudioSink> sink);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // 0 with the reason in `error` when the source cannot be opened.
    ChannelId openFile(const std::string& path, NoticeHandler notices, ErrorCode* error);
    ChannelId openMemory(std::shared_ptr<const std::vector<uint8_t>> bytes, NoticeHandler notices, ErrorCode* error);
    // Live streams free themselves when they end or are stopped.
    ChannelId openUrl(const std::string& url, NoticeHandler notices, ErrorCode* error);
    // A channel of generated sound.
    ChannelId openSource(std::unique_ptr<SoundSource> source, NoticeHandler notices);

    // The encoder's feed: every block the output produces, as 16-bit stereo samples of the source channel after
    // its equalizer and before its volume, or silence while that channel gives nothing. Called on the output
    // thread; it must not block. Once setEncoderFeed() returns, the previous feed is not called any more.
    using EncoderFeed = std::function<void(const int16_t* samples, int frames)>;
    void setEncoderFeed(EncoderFeed feed);
    void setEncoderSource(ChannelId id) { m_encoderSource = id; }
    ChannelId encoderSource() const { return m_encoderSource.load(); }

    bool play(ChannelId id, bool restart, ErrorCode* error);
    void pause(ChannelId id);
    void stop(ChannelId id);
    void free(ChannelId id);
    bool exists(ChannelId id) const;

    int64_t positionFrames(ChannelId id) const;
    int64_t lengthFrames(ChannelId id) const;
    bool seekFrames(ChannelId id, int64_t frame);
    SourceInfo info(ChannelId id) const;
    std::string metadata(ChannelId id) const;

    void setVolume(ChannelId id, float volume);  // 0..1
    void setPan(ChannelId id, float pan);        // -1 (left) .. 1 (right)
    void setEqBands(ChannelId id, std::vector<PeakingBand> bands);
    uint32_t level(ChannelId id) const;
    // The last `count` processed frames of a channel, interleaved stereo.
    bool recentFrames(ChannelId id, float* frames, int count) const;
    // Every processed block of a channel, on the output thread; the tap must not block.
    void setTap(ChannelId id, Channel::Tap tap);

    bool hasDevice() const { return m_sink->isDevice(); }
    // Frames the output has produced since it started (any thread).
    int64_t framesRendered() const { return m_rendered.load(); }

private:
    std::shared_ptr<Channel> find(ChannelId id) const;
    ChannelId add(std::unique_ptr<SoundSource> source, bool network, NoticeHandler notices);
    void publishPlaying();
    void outputLoop();
    void noticeLoop();
    void post(ChannelId id, Notice notice);

    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<AudioSink> m_sink;

    mutable std::mutex m_channelsMutex;  // owner thread and notice thread
    std::map<ChannelId, std::shared_ptr<Channel>> m_channels;
    std::map<ChannelId, NoticeHandler> m_handlers;
    ChannelId m_nextId = 1;
    // What the output thread mixes: replaced whole, never changed in place. Its mutex is held only to copy or
    // swap the pointer, never across anything that can take time.
    using PlayingList = std::vector<std::pair<ChannelId, std::shared_ptr<Channel>>>;
    mutable std::mutex m_playingMutex;
    std::shared_ptr<const PlayingList> m_playing;

    std::mutex m_noticeMutex;
    std::condition_variable m_noticeReady;
    std::deque<std::pair<ChannelId, Notice>> m_notices;

    std::mutex m_feedMutex;  // held while the feed is swapped or called, both short
    std::shared_ptr<EncoderFeed> m_feed;
    std::atomic<ChannelId> m_encoderSource{0};

    std::atomic<bool> m_running{true};
    std::atomic<int64_t> m_rendered{0};
    std::thread m_noticeThread;
    std::thread m_outputThread;
};

}  // namespace engine
