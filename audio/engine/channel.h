#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine/decoder.h"
#include "audio/engine/peaking_eq.h"

namespace engine {

using ChannelId = uint32_t;

enum class Notice {
    End,   // the source was played to its end
    Seek,  // the position was set
    Free,  // the channel is gone
    Meta,  // a live stream sent a new title
};

enum class ChannelState {
    Stopped,
    Playing,
    Paused,
};

// One playing source: a decoder thread keeps a ring of converted sound filled ahead; the output thread takes
// from it, applies the equalizer, volume and pan, and measures the level. Threads: the owner (GUI) calls the
// control and query functions, the output thread calls render(), the decoder thread runs on its own.
class Channel {
public:
    using NoticeSink = std::function<void(Notice)>;
    using Tap = std::function<void(const float* frames, int count)>;

    Channel(std::unique_ptr<SoundSource> source, bool network, NoticeSink notices);
    ~Channel();

    // Owner thread.
    void play(bool restart);
    void pause();
    void stop();
    bool seek(int64_t frame);
    ChannelState state() const { return m_state.load(); }
    int64_t position() const { return m_position.load(); }
    int64_t length() const { return m_length; }
    const SourceInfo& info() const { return m_info; }
    bool network() const { return m_network; }
    void setVolume(float volume) { m_volume = volume; }
    void setPan(float pan) { m_pan = pan; }
    void setEqBands(std::vector<PeakingBand> bands);
    // Peak of the last block before volume and pan, left in the low 16 bits and right in the high 16, each
    // 0..32768.
    uint32_t level() const { return m_level.load(); }
    // The last `count` frames after the equalizer, before volume and pan (interleaved stereo), oldest first.
    void recent(float* frames, int count) const;
    std::string metadata() const;
    // Called with every block of this channel after the equalizer, before volume and pan, on the output thread.
    void setTap(Tap tap);
    // Output thread: the frames of the last render(), after the equalizer, before volume and pan.
    const float* lastBlock(int* frames) const {
        *frames = m_lastFrames;
        return m_block.data();
    }
    // Stops the decoder thread; the channel can then be dropped on any thread.
    void shutdown();

    // Output thread: adds up to `count` processed frames to `mix`. With `wait`, waits for the decoder instead of
    // leaving a gap. Returns false once the source has ended and everything was played.
    bool render(float* mix, int count, bool wait);

private:
    void decodeLoop();
    int64_t bufferedFrames() const;

    std::unique_ptr<SoundSource> m_decoder;
    const bool m_network;
    const SourceInfo m_info;
    const int64_t m_length;
    NoticeSink m_notices;

    mutable std::mutex m_mutex;  // the ring and the requests between the owner, decoder and output threads
    std::condition_variable m_changed;
    std::vector<float> m_ring;
    size_t m_readAt = 0;
    size_t m_filled = 0;  // samples in the ring
    uint64_t m_generation = 0;
    std::optional<int64_t> m_seekTo;
    bool m_sourceEnded = false;
    bool m_stopThread = false;
    std::string m_metadata;

    std::mutex m_eqMutex;
    std::optional<std::vector<PeakingBand>> m_pendingBands;
    PeakingEq m_eq;  // output thread

    std::atomic<ChannelState> m_state{ChannelState::Stopped};
    std::atomic<int64_t> m_position{0};
    std::atomic<float> m_volume{1.0f};
    std::atomic<float> m_pan{0.0f};
    std::atomic<uint32_t> m_level{0};
    std::mutex m_tapMutex;  // held only to copy or swap the pointer
    std::shared_ptr<Tap> m_tap;

    mutable std::mutex m_recentMutex;
    std::vector<float> m_recent;  // ring of the last processed frames
    size_t m_recentAt = 0;

    std::vector<float> m_block;  // output thread
    int m_lastFrames = 0;
    std::thread m_thread;
};

}  // namespace engine
