#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine/decoder.h"
#include "audio/engine/latest_value.h"
#include "audio/engine/peaking_eq.h"
#include "audio/engine/recent_frames.h"
#include "audio/engine/spsc_ring.h"

namespace engine {

using ChannelId = uint32_t;

enum class Notice {
    End,     // the source was played to its end
    Seek,    // the position was set
    Free,    // the channel is gone
    Meta,    // a live stream sent a new title
    Failed,  // the source could not be opened or gave no sound; failure() says why
};

enum class ChannelState {
    Stopped,
    Playing,
    Paused,
};

// One playing source: a decoder thread keeps a ring of converted sound filled ahead; the output thread takes
// from it, applies the equalizer, volume and pan, and measures the level. Threads: the owner (GUI) calls the
// control and query functions, the output thread calls render(), the decoder thread runs on its own. The output
// thread's side never waits: the ring, the settings and the recent frames reach it through lock-free hand-offs.
class Channel {
public:
    // Called on the owner thread (Seek) or the decoder thread (Meta, Failed); never on the output thread.
    using NoticeSink = std::function<void(Notice)>;
    static constexpr int kMostEqBands = PeakingEq::kMostBands;

    Channel(std::unique_ptr<SoundSource> source, bool network, NoticeSink notices);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Owner thread.
    void play(bool restart);
    void pause();
    void stop();
    bool seek(int64_t frame);
    void setVolume(float volume) { m_volume = volume; }
    void setPan(float pan) { m_pan = pan; }
    // A factor on the source's sound before the equalizer (the track's loudness gain), so it reaches everything
    // that takes the channel's sound. Set before play, the first sound has it; a change while playing glides over
    // kGainGlideFrames. At exactly 1 the sound is not touched at all.
    void setGain(float gain) { m_gain = gain; }
    static constexpr int kGainGlideFrames = kSampleRate / 100;
    // Bands beyond kMostEqBands are left out.
    void setEqBands(const std::vector<PeakingBand>& bands);
    // Stops the decoder thread and closes the source; the channel can then be dropped on any thread.
    void shutdown();

    // Any thread.
    ChannelState state() const { return m_state.load(); }
    int64_t position() const { return positionOf(m_position.load()); }
    int64_t length() const { return m_length; }
    SourceInfo info() const;
    bool network() const { return m_network; }
    // Peak of the last block before volume and pan, left in the low 16 bits and right in the high 16, each
    // 0..32768.
    uint32_t level() const { return m_level.load(); }
    // The last `count` frames after the equalizer, before volume and pan (interleaved stereo), oldest first.
    void recent(float* frames, int count) const { m_recent.copyNewest(frames, count); }
    std::string metadata() const;
    // Why the source failed (after Notice::Failed), Ok while it has not.
    ErrorCode failure() const { return m_failure.load(); }
    // Whether the output can take a block of `count` frames now, or the source has nothing more to give, or a
    // web address is still being opened (the wait for a server is no gap of the output).
    bool ready(int count) const;
    // Frames decoded ahead of the position.
    int64_t buffered() const;

    // Output thread: adds up to `count` processed frames to `mix` without waiting; what the decoder has not
    // delivered yet is silence. The frames of this call stay readable through lastBlock() until the next one.
    struct Rendered {
        int frames = 0;      // taken from the source
        bool ended = false;  // the source has ended and everything was played
        // Short of sound: a gap in what was playing, or a start (or seek) that has kept the output waiting longer
        // than kStartGraceFrames. A start's first moments are the decoder's first work, not a fault.
        bool gap = false;
    };
    static constexpr int kStartGraceFrames = kSampleRate / 2;
    Rendered render(float* mix, int count);
    // Output thread: lets go of sound decoded before the latest seek, so that a ring full of it does not keep the
    // decoder from the new position.
    void dropStale();
    const float* lastBlock() const { return m_block.data(); }

private:
    // Decoded sound in chunks, each marked with the seek it belongs to, so the output skips what is stale.
    static constexpr int kChunkFrames = 4096;
    struct Chunk {
        uint64_t generation = 0;
        int frames = 0;
        std::array<float, static_cast<size_t>(kChunkFrames) * kChannels> samples{};
    };
    struct EqBands {
        std::array<PeakingBand, kMostEqBands> band{};
        int count = 0;
    };
    // The position and the seek it counts from share one word, so the output's count of a stale block never
    // lands on a new position: the generation's low 16 bits above 48 bits of frames.
    static uint64_t positionWord(uint64_t generation, int64_t frame) {
        return (generation & 0xFFFF) << 48 | (static_cast<uint64_t>(frame) & kFrameMask);
    }
    static int64_t positionOf(uint64_t word) { return static_cast<int64_t>(word & kFrameMask); }
    static constexpr uint64_t kFrameMask = (uint64_t{1} << 48) - 1;

    void decodeLoop();
    void wakeDecoder();
    void applyGain(int frames);

    std::unique_ptr<SoundSource> m_decoder;
    const bool m_network;
    const int64_t m_length;
    NoticeSink m_notices;

    SpscRing<Chunk> m_ring;                               // decoder thread to output thread
    size_t m_chunkOffset = 0;                             // output thread: frames already taken from the oldest chunk
    std::atomic<uint64_t> m_generation{0};                // raised by every seek
    std::atomic<int64_t> m_seekTo{0};                     // where the latest seek goes
    std::atomic<uint64_t> m_endedGeneration{UINT64_MAX};  // the seek after which the source was read to its end
    std::atomic<uint32_t> m_wake{0};                      // bumped whenever the decoder may have something to do
    std::atomic<bool> m_stopThread{false};
    uint64_t m_decodedGeneration = 0;      // decoder thread
    std::atomic<uint64_t> m_decodedTo{0};  // how far the decoder got, as a position word

    mutable std::mutex m_sourceMutex;  // decoder and owner threads only
    std::string m_metadata;
    SourceInfo m_info;
    std::atomic<bool> m_opening;  // a web address not yet open
    std::atomic<ErrorCode> m_failure{ErrorCode::Ok};

    LatestValue<EqBands> m_eqBands;
    PeakingEq m_eq;  // output thread

    std::atomic<ChannelState> m_state{ChannelState::Stopped};
    std::atomic<uint64_t> m_position{0};
    std::atomic<float> m_volume{1.0f};
    std::atomic<float> m_pan{0.0f};
    std::atomic<float> m_gain{1.0f};
    // Output thread: the gain the last frame had, where it glides to and by how much a frame, whether any sound
    // went out yet.
    float m_appliedGain = 1.0f;
    float m_glideTarget = 1.0f;
    float m_glideStep = 0.0f;
    bool m_heard = false;
    std::atomic<uint32_t> m_level{0};
    RecentFrames m_recent;

    std::vector<float> m_block;  // output thread
    // Output thread: the seek the output last rendered, whether it has had sound since, and how long it waited.
    uint64_t m_renderedGeneration = UINT64_MAX;
    bool m_sounded = false;
    int64_t m_waitedFrames = 0;
    std::thread m_thread;
};

}  // namespace engine
