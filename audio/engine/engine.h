#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio/engine/audio_error.h"
#include "audio/engine/audio_sink.h"
#include "audio/engine/channel.h"
#include "audio/engine/clock.h"
#include "audio/engine/spsc_ring.h"

namespace engine {

// The audio engine: channels opened from files, memory or web addresses, mixed block by block by render() and
// handed to the sink. All channels play at 44100 Hz stereo.
//
// Threads: every public function is for the owner's thread (the GUI; debug builds check it), except where a
// comment says otherwise. With a clock, the engine's output thread calls render() at the clock's pace; without
// one, the owner drives the output by calling render() itself. render() never waits: what reaches it from other
// threads comes through lock-free rings and pointer swaps. Notices are delivered on the engine's own notice
// thread, in the order each thread raised them; a handler must not block.
class Engine {
public:
    using NoticeHandler = std::function<void(ChannelId, Notice)>;
    static constexpr int kBlockFrames = 1024;

    Engine(std::unique_ptr<Clock> clock, std::unique_ptr<AudioSink> sink);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // 0 with the reason in `error` when the source cannot be opened.
    ChannelId openFile(const std::string& path, NoticeHandler notices, ErrorCode* error);
    ChannelId openMemory(std::shared_ptr<const std::vector<uint8_t>> bytes, NoticeHandler notices, ErrorCode* error);
    // A live stream, opened on its decoder thread: the channel is there at once and plays silence until the
    // server's sound comes. When it cannot be opened, or gives no sound within the time limit, Notice::Failed comes
    // and failure() says why; such a channel stays until freed. Live streams free themselves when they end or are
    // stopped.
    ChannelId openUrl(const std::string& url, NoticeHandler notices);
    // Shorter waits for web servers, for tests of servers that never answer.
    void setUrlTimeLimit(std::chrono::seconds limit) { m_urlTimeLimit = limit; }
    // A channel of generated sound.
    ChannelId openSource(std::unique_ptr<SoundSource> source, NoticeHandler notices);

    // The encoder's feed: every block the output produces, as 16-bit stereo samples of the source channel after
    // its equalizer and before its volume, or silence while that channel gives nothing. Called by render(); it
    // must not block, and returns false when it had to drop the block. Once setEncoderFeed() returns, the
    // previous feed is not called any more.
    using EncoderFeed = std::function<bool(const int16_t* samples, int frames)>;
    void setEncoderFeed(EncoderFeed feed);
    void setEncoderSource(ChannelId id) { m_encoderSource = id; }
    ChannelId encoderSource() const { return m_encoderSource.load(); }
    // The recorder's feed: the same, of a source channel of its own. Once it returns, the previous feed is not
    // called any more.
    void setRecorderFeed(ChannelId source, EncoderFeed feed);

    bool play(ChannelId id, bool restart, ErrorCode* error);
    // Holds an opened channel silent at its position while it decodes ahead, for a transition to start.
    bool cue(ChannelId id);

    // A change of the air from the playing channel `from` to the cued channel `to`, carried out by the output
    // thread to the frame: `from` falls silent at its frame `fromEnd` (or at its own end, if that comes first),
    // fading out over the `fadeOut` frames before it; `to` starts `overlap` frames before that end (at once when
    // `from` ends early) and rises over its first `fadeIn` frames. With `fromNow`, fromEnd is where `from` is when
    // the output takes the plan, plus fadeOut. When `to` starts it gets Notice::Started; when `from` falls silent it
    // stops and gets Notice::End, and the encoder and the recorder that heard it hear `to` from then on: both hear
    // the two together meanwhile.
    struct Transition {
        ChannelId from = 0;
        ChannelId to = 0;
        int64_t fromEnd = 0;
        bool fromNow = false;
        int64_t fadeOut = 0;
        int64_t overlap = 0;
        int64_t fadeIn = 0;
    };
    // Replaces the plan not yet begun (a plan with `from` 0 only drops it); false when the output has not taken
    // the plans before it yet.
    bool setTransition(const Transition& plan);
    void pause(ChannelId id);
    void stop(ChannelId id);
    void free(ChannelId id);
    bool exists(ChannelId id) const;

    int64_t positionFrames(ChannelId id) const;
    int64_t lengthFrames(ChannelId id) const;
    bool seekFrames(ChannelId id, int64_t frame);
    SourceInfo info(ChannelId id) const;
    std::string metadata(ChannelId id) const;
    ErrorCode failure(ChannelId id) const;

    void setVolume(ChannelId id, float volume);  // 0..1
    void setPan(ChannelId id, float pan);        // -1 (left) .. 1 (right)
    // A factor on the channel's sound before its equalizer: it reaches the output, the encoder and the recorder.
    void setGain(ChannelId id, float gain);
    void setEqBands(ChannelId id, const std::vector<PeakingBand>& bands);
    uint32_t level(ChannelId id) const;
    // The last `count` processed frames of a channel, interleaved stereo: a snapshot of what the output played.
    bool recentFrames(ChannelId id, float* frames, int count) const;
    // Whether a channel has a block decoded ahead, or nothing more to give (any thread; without a clock, the
    // owner's, which renders).
    bool ready(ChannelId id) const;
    // Frames a channel has decoded ahead of its position (any thread).
    int64_t bufferedFrames(ChannelId id) const;

    // The output's work for `frames` frames, in blocks: mixes the playing channels, feeds the encoder and writes
    // the sink. The output thread's loop; without a clock, the owner's. Never waits.
    void render(int frames);

    // What went wrong in the output since it started (any thread): blocks in which a playing source had not
    // delivered in time (a gap), and blocks that the sink or the encoder's queue had no room for.
    struct Health {
        uint64_t underruns = 0;
        uint64_t overruns = 0;
        std::chrono::nanoseconds worstBlock{0};  // the longest any block took to render
    };
    Health health() const;

    // Frames the output has produced since it started (any thread).
    int64_t framesRendered() const { return m_rendered.load(); }

private:
    using PlayingList = std::vector<std::pair<ChannelId, std::shared_ptr<Channel>>>;

    void checkOwner() const;
    std::shared_ptr<Channel> find(ChannelId id) const;
    ChannelId add(std::unique_ptr<SoundSource> source, bool network, NoticeHandler notices);
    void freeChannel(ChannelId id);
    void publishPlaying();
    // Waits (owner thread) until a block that may have begun before this call has ended.
    void waitForBlockEnd() const;
    void renderBlock();
    void outputLoop();
    // Renders the plan's two channels; false when the plan is not for channels that play.
    bool renderTransition(const PlayingList& playing);
    void endTransition(Channel& from);
    bool sourcesReady() const;
    bool anythingPlaying() const;
    void noticeLoop();
    void wakeNotices();
    void post(ChannelId id, Notice notice);
    // Output thread.
    void postFromOutput(ChannelId id, Notice notice);
    // Adds the channel's last block, at `offset` in the block, to the encoder's and the recorder's sound where
    // their source is `id` or `alias`.
    void hear(ChannelId id, ChannelId alias, const Channel& channel, int offset, int frames);
    void deliver(ChannelId id, Notice notice);

    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<AudioSink> m_sink;
    std::thread::id m_owner;

    mutable std::mutex m_channelsMutex;  // owner thread and notice thread; never the output
    std::map<ChannelId, std::shared_ptr<Channel>> m_channels;
    std::map<ChannelId, NoticeHandler> m_handlers;
    ChannelId m_nextId = 1;
    std::chrono::seconds m_urlTimeLimit{10};  // owner thread

    // What the output mixes: a list replaced whole and read through a plain pointer. A replaced list is kept
    // until the output has finished a block after the swap, so nothing it reads goes away under it.
    std::mutex m_publishMutex;  // owner thread and notice thread
    std::shared_ptr<const PlayingList> m_playingOwner;
    std::vector<std::pair<uint64_t, std::shared_ptr<const PlayingList>>> m_retired;  // with the block count then
    std::atomic<const PlayingList*> m_playing{nullptr};
    std::atomic<bool> m_inBlock{false};
    bool m_recording = false;  // output thread: a recorder was fed when the block began
    std::atomic<uint64_t> m_blocksDone{0};

    std::shared_ptr<EncoderFeed> m_feedOwner;  // owner thread
    std::atomic<const EncoderFeed*> m_feed{nullptr};
    std::atomic<ChannelId> m_encoderSource{0};
    std::shared_ptr<EncoderFeed> m_recorderFeedOwner;  // owner thread
    std::atomic<const EncoderFeed*> m_recorderFeed{nullptr};
    std::atomic<ChannelId> m_recorderSource{0};

    // Notices: the output's through a ring of its own, the others' through a queue under a lock.
    SpscRing<std::pair<ChannelId, Notice>> m_outputNotices{1024};
    // Transition plans, owner thread to output thread.
    SpscRing<Transition> m_plans{8};
    std::mutex m_noticeMutex;
    std::deque<std::pair<ChannelId, Notice>> m_notices;
    std::atomic<uint32_t> m_noticeWake{0};

    // Output state: touched by render() only.
    std::vector<float> m_mix;
    std::vector<float> m_encoderMix;
    std::vector<float> m_recorderMix;
    std::vector<int16_t> m_encoded;
    std::vector<int16_t> m_recorded;
    Transition m_plan;            // from 0: none
    bool m_planStarted = false;   // its `to` sounds
    bool m_planFromDone = false;  // its `from` fell silent
    int64_t m_planToFrames = 0;   // frames `to` played since it started

    std::atomic<uint64_t> m_underruns{0};
    std::atomic<uint64_t> m_overruns{0};
    std::atomic<int64_t> m_worstBlockNs{0};
    std::atomic<bool> m_running{true};
    std::atomic<int64_t> m_rendered{0};
    std::thread m_noticeThread;
    std::thread m_outputThread;
};

}  // namespace engine
