/*
 * Three sides share one channel map: the owner opens and controls channels under m_channelsMutex,
 * the output side (its own thread, or the owner without a clock) renders block after block, and
 * the notice thread delivers notices raised by both. The output reads only an immutable published
 * list of playing and cued channels, feed pointers and a ring of transition plans, so it never
 * takes a lock. Replaced lists and feeds are released once m_blocksDone shows that the block that
 * might read them has ended. Each block mixes the plan's two channels first, then every other
 * playing channel, then hands the encoder's and recorder's 16-bit copies to their feeds and the
 * float mix to the sink.
 */
#include "audio/engine/engine.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>

#include "audio/engine/url_source.h"

namespace engine {

namespace {

// Later than this behind its schedule, the output starts counting afresh instead of rushing to catch up.
constexpr std::chrono::milliseconds kResyncAfter{250};
// On the fast clock the output keeps pace with the decoders, up to this long for one block.
constexpr std::chrono::seconds kMostDecoderWait{10};

// A linear search of the published list, which only holds channels that were playing or cued when
// it was built; nullptr for any other id.
Channel* channelIn(const std::vector<std::pair<ChannelId, std::shared_ptr<Channel>>>& playing, ChannelId id) {
    for (const auto& [each, channel] : playing)
        if (each == id)
            return channel.get();
    return nullptr;
}

// `out` must hold frames * kChannels samples. For example, 0.5f gives 16383.5, plus 0.5 truncates
// to 16384, and 1.5f is clamped first, so it gives 32767.
void toSamples(const float* block, int frames, std::vector<int16_t>& out) {
    for (size_t i = 0; i < static_cast<size_t>(frames) * kChannels; ++i) {
        // Halves away from zero, as lround does, without its call per sample: a float plus a half is exact in
        // a double, so cutting off the fraction rounds.
        // Branch-free, so the loop vectorises.
        const double scaled = static_cast<double>(std::clamp(block[i], -1.0f, 1.0f) * 32767);
        out[i] = static_cast<int16_t>(static_cast<int32_t>(scaled + std::copysign(0.5, scaled)));
    }
}

}  // namespace

// Every mix buffer holds one block of interleaved frames, sized here so that rendering never
// allocates.
Engine::Engine(std::unique_ptr<Clock> clock, std::unique_ptr<AudioSink> sink)
    : m_clock(std::move(clock)),
      m_sink(std::move(sink)),
      m_owner(std::this_thread::get_id()),
      m_mix(static_cast<size_t>(kBlockFrames) * kChannels),
      m_encoderMix(static_cast<size_t>(kBlockFrames) * kChannels),
      m_recorderMix(static_cast<size_t>(kBlockFrames) * kChannels),
      m_encoded(static_cast<size_t>(kBlockFrames) * kChannels),
      m_recorded(static_cast<size_t>(kBlockFrames) * kChannels) {
    // The list starts empty but never null, because renderBlock() and sourcesReady() dereference
    // m_playing without checking.
    m_playingOwner = std::make_shared<const PlayingList>();
    m_playing = m_playingOwner.get();
    // The notice thread always runs; the output thread exists only with a clock, otherwise the
    // owner calls render() itself.
    m_noticeThread = std::thread([this] { noticeLoop(); });
    if (m_clock)
        m_outputThread = std::thread([this] { outputLoop(); });
}

// The output stops first, so no block runs while channels shut down. The notice thread is woken
// afterwards, and it only returns after a pass that delivered nothing.
Engine::~Engine() {
    m_running = false;
    if (m_outputThread.joinable())
        m_outputThread.join();
    wakeNotices();
    m_noticeThread.join();
    for (auto& [id, channel] : m_channels)
        channel->shutdown();
}

void Engine::checkOwner() const {
    assert(std::this_thread::get_id() == m_owner && "engine called off its owner's thread");
}

std::shared_ptr<Channel> Engine::find(ChannelId id) const {
    std::lock_guard lock(m_channelsMutex);
    const auto it = m_channels.find(id);
    return it == m_channels.end() ? nullptr : it->second;
}

bool Engine::exists(ChannelId id) const {
    return find(id) != nullptr;
}

bool Engine::ready(ChannelId id) const {
    // An unknown id counts as ready, so nothing waits on a channel that is gone.
    const auto channel = find(id);
    if (!channel)
        return true;
    // Without a clock the owner renders, so it may also take the output's side here.
    if (!m_clock)
        channel->dropStale();
    return channel->ready(kBlockFrames);
}

int64_t Engine::bufferedFrames(ChannelId id) const {
    const auto channel = find(id);
    return channel ? channel->buffered() : 0;
}

// Ids start at 1 and only grow, so 0 never names a channel and can be the open functions' failure
// value.
ChannelId Engine::add(std::unique_ptr<SoundSource> decoder, bool network, NoticeHandler notices) {
    checkOwner();
    std::lock_guard lock(m_channelsMutex);
    const ChannelId id = m_nextId++;
    m_handlers[id] = std::move(notices);
    // The channel's notices go through post(), the locked queue, because they may come from its
    // decoder thread.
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

ChannelId Engine::openUrl(const std::string& url, NoticeHandler notices) {
    // Marked as network, so stop() and an End notice free it without a call to free().
    return add(std::make_unique<UrlSource>(url, static_cast<int>(m_urlTimeLimit.count())), true, std::move(notices));
}

ChannelId Engine::openSource(std::unique_ptr<SoundSource> source, NoticeHandler notices) {
    return add(std::move(source), false, std::move(notices));
}

// Returns once no block is running, or once m_blocksDone has moved past its value at entry. Every
// caller stores its new pointer before this, and the atomics are sequentially consistent, so a
// block that starts later reads the new one.
void Engine::waitForBlockEnd() const {
    const uint64_t started = m_blocksDone.load();
    while (m_inBlock.load() && m_blocksDone.load() == started)
        std::this_thread::yield();
}

void Engine::setEncoderFeed(EncoderFeed feed) {
    checkOwner();
    // An empty feed stores nullptr, which renderBlock() treats as no encoder.
    auto next = feed ? std::make_shared<EncoderFeed>(std::move(feed)) : nullptr;
    m_feed = next.get();
    waitForBlockEnd();
    // The old feed is destroyed only here, after any block that could still be calling it has
    // ended.
    m_feedOwner = std::move(next);
}

void Engine::setRecorderFeed(ChannelId source, EncoderFeed feed) {
    checkOwner();
    auto next = feed ? std::make_shared<EncoderFeed>(std::move(feed)) : nullptr;
    // The source is stored before the feed pointer, so the block that first sees the new feed
    // already mixes the new source.
    m_recorderSource = source;
    m_recorderFeed = next.get();
    waitForBlockEnd();
    m_recorderFeedOwner = std::move(next);
}

// Called from the owner and from the notice thread (deliver(), freeChannel()), hence
// m_publishMutex around the swap and the retired list.
void Engine::publishPlaying() {
    auto list = std::make_shared<PlayingList>();
    {
        std::lock_guard lock(m_channelsMutex);
        for (const auto& [id, channel] : m_channels)
            if (channel->state() == ChannelState::Playing || channel->state() == ChannelState::Cued)
                list->emplace_back(id, channel);
    }
    std::lock_guard lock(m_publishMutex);
    m_playing = list.get();
    const uint64_t blocks = m_blocksDone.load();
    // The old list is tagged with m_blocksDone at the swap. Its shared_ptrs also keep its channels
    // alive after freeChannel() erases them from the map.
    m_retired.emplace_back(blocks, std::move(m_playingOwner));
    m_playingOwner = std::move(list);
    // A list swapped out while block n ran is free once block n has ended.
    std::erase_if(m_retired, [blocks](const auto& retired) { return blocks > retired.first; });
}

bool Engine::play(ChannelId id, bool restart, ErrorCode* error) {
    checkOwner();
    const auto channel = find(id);
    if (!channel) {
        *error = ErrorCode::Handle;
        return false;
    }
    channel->play(restart);
    publishPlaying();
    return true;
}

bool Engine::cue(ChannelId id) {
    checkOwner();
    const auto channel = find(id);
    if (!channel)
        return false;
    channel->cue();
    publishPlaying();
    return true;
}

bool Engine::setTransition(const Transition& plan) {
    checkOwner();
    // The ring holds 8 plans; renderBlock() takes them at the start of a block.
    return m_plans.pushAll(&plan, 1);
}

void Engine::pause(ChannelId id) {
    checkOwner();
    if (const auto channel = find(id)) {
        channel->pause();
        publishPlaying();
    }
}

void Engine::stop(ChannelId id) {
    checkOwner();
    const auto channel = find(id);
    if (!channel)
        return;
    channel->stop();
    publishPlaying();
    // A live stream frees itself when stopped, which also posts Notice::Free.
    if (channel->network())
        freeChannel(id);
}

void Engine::free(ChannelId id) {
    checkOwner();
    freeChannel(id);
}

// Runs on the owner's thread and on the notice thread, so it takes no owner check.
void Engine::freeChannel(ChannelId id) {
    std::shared_ptr<Channel> channel;
    {
        std::lock_guard lock(m_channelsMutex);
        const auto it = m_channels.find(id);
        if (it == m_channels.end())
            return;
        channel = it->second;
        m_channels.erase(it);
    }
    // The channel is stopped and left out of a new list before shutdown, so the output's next
    // block no longer renders it. Any list the output still holds keeps the object alive.
    channel->stop();
    publishPlaying();
    channel->shutdown();
    // Free goes through the queue last, so the handler hears it after the channel's earlier queued
    // notices; deliver() then drops the handler.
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
    checkOwner();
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

ErrorCode Engine::failure(ChannelId id) const {
    const auto channel = find(id);
    return channel ? channel->failure() : ErrorCode::Handle;
}

void Engine::setVolume(ChannelId id, float volume) {
    checkOwner();
    if (const auto channel = find(id))
        channel->setVolume(volume);
}

void Engine::setPan(ChannelId id, float pan) {
    checkOwner();
    if (const auto channel = find(id))
        channel->setPan(pan);
}

void Engine::setGain(ChannelId id, float gain) {
    checkOwner();
    if (const auto channel = find(id))
        channel->setGain(gain);
}

void Engine::setEqBands(ChannelId id, const std::vector<PeakingBand>& bands) {
    checkOwner();
    if (const auto channel = find(id))
        channel->setEqBands(bands);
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

Engine::Health Engine::health() const {
    // Underruns add the sink's own count to the gaps the engine counted.
    return {m_underruns.load() + m_sink->underruns(), m_overruns.load(),
            std::chrono::nanoseconds(m_worstBlockNs.load())};
}

void Engine::wakeNotices() {
    // The counter is bumped before the notify, so a noticeLoop() that read the old value returns
    // from its wait at once instead of sleeping through this notice.
    m_noticeWake.fetch_add(1, std::memory_order_release);
    m_noticeWake.notify_one();
}

void Engine::post(ChannelId id, Notice notice) {
    {
        std::lock_guard lock(m_noticeMutex);
        m_notices.emplace_back(id, notice);
    }
    wakeNotices();
}

// The handler is copied under the lock and called without it, so a handler that reaches the engine
// does not deadlock on m_channelsMutex.
void Engine::deliver(ChannelId id, Notice notice) {
    NoticeHandler handler;
    {
        std::lock_guard lock(m_channelsMutex);
        const auto it = m_handlers.find(id);
        if (it != m_handlers.end())
            handler = it->second;
        if (notice == Notice::Free && it != m_handlers.end())
            m_handlers.erase(it);
    }
    // The list is republished before the handler runs, so an ended channel has already left the
    // output's list.
    if (notice == Notice::End)
        publishPlaying();
    if (handler)
        handler(id, notice);
    // Live streams free themselves on End, here on the notice thread.
    if (notice == Notice::End)
        if (const auto channel = find(id); channel && channel->network())
            freeChannel(id);
}

void Engine::noticeLoop() {
    for (;;) {
        // The counter is read before draining, so a notice posted during the pass changes it and
        // the wait below returns at once.
        const uint32_t seen = m_noticeWake.load(std::memory_order_acquire);
        bool delivered = false;
        std::pair<ChannelId, Notice> fromOutput;
        // Within one pass, the output's notices come before the queued ones; each source keeps its
        // own order.
        while (m_outputNotices.pop(&fromOutput, 1) == 1) {
            deliver(fromOutput.first, fromOutput.second);
            delivered = true;
        }
        for (;;) {
            std::pair<ChannelId, Notice> next;
            {
                std::lock_guard lock(m_noticeMutex);
                if (m_notices.empty())
                    break;
                next = m_notices.front();
                m_notices.pop_front();
            }
            deliver(next.first, next.second);
            delivered = true;
        }
        if (delivered)
            continue;
        // Exits only after a pass that found nothing, so notices raised before destruction are
        // still delivered.
        if (!m_running)
            return;
        m_noticeWake.wait(seen, std::memory_order_acquire);
    }
}

// Rounds up to whole blocks: render(1500) renders two blocks, 2048 frames, and render(0) renders
// none.
void Engine::render(int frames) {
    for (int done = 0; done < frames; done += kBlockFrames)
        renderBlock();
}

void Engine::postFromOutput(ChannelId id, Notice notice) {
    const std::pair<ChannelId, Notice> item{id, notice};
    // When the 1024-entry ring is full, the notice is lost and counted as an overrun.
    if (m_outputNotices.pushAll(&item, 1))
        wakeNotices();
    else
        m_overruns.fetch_add(1, std::memory_order_relaxed);
}

void Engine::hear(ChannelId id, ChannelId alias, const Channel& channel, int offset, int frames) {
    // `offset + frames` must not exceed kBlockFrames; the channel's last block is added from its
    // start.
    auto add = [&](std::vector<float>& mix) {
        const float* block = channel.lastBlock();
        float* out = mix.data() + static_cast<ptrdiff_t>(offset) * kChannels;
        for (size_t i = 0; i < static_cast<size_t>(frames) * kChannels; ++i)
            out[i] += block[i];
    };
    const ChannelId encoderSource = m_encoderSource.load(std::memory_order_relaxed);
    if (encoderSource == id || encoderSource == alias)
        add(m_encoderMix);
    const ChannelId recorderSource = m_recorderSource.load(std::memory_order_relaxed);
    // The recorder mix is only cleared when m_recording is set, so it is only added to then.
    if (m_recording && (recorderSource == id || recorderSource == alias))
        add(m_recorderMix);
}

void Engine::endTransition(Channel& from) {
    from.stop();
    postFromOutput(m_plan.from, Notice::End);
    // Whoever heard the channel that fell silent hears the one that took over.
    ChannelId heard = m_plan.from;
    m_encoderSource.compare_exchange_strong(heard, m_plan.to);
    heard = m_plan.from;
    m_recorderSource.compare_exchange_strong(heard, m_plan.to);
    m_planFromDone = true;
}

bool Engine::renderTransition(const PlayingList& playing) {
    Channel* from = channelIn(playing, m_plan.from);
    Channel* to = channelIn(playing, m_plan.to);
    // Before it starts, `to` must be cued; afterwards, it must be playing. `from` counts as
    // sounding once it has finished.
    const bool fromSounds = from && (m_planFromDone || from->state() == ChannelState::Playing);
    const bool toSounds =
        to && (m_planStarted ? to->state() == ChannelState::Playing : to->state() == ChannelState::Cued);
    if (!fromSounds || !toSounds) {
        // A paused channel keeps its plan; one stopped, freed or played otherwise has none any more.
        if (!from || from->state() != ChannelState::Paused || !toSounds)
            m_plan = {};
        return false;
    }
    const int64_t position = from->position();
    if (m_plan.fromNow) {
        // Fixed once: at position 1000 with fadeOut 500, fromEnd becomes 1500.
        m_plan.fromEnd = position + m_plan.fadeOut;
        m_plan.fromNow = false;
    }
    int fromFrames = 0;
    bool fromEnds = false;
    if (!m_planFromDone) {
        // Frames left before fromEnd, capped at one block: with fromEnd 1500 and position 1000,
        // wanted is 500.
        const auto wanted = static_cast<int>(std::clamp<int64_t>(m_plan.fromEnd - position, 0, kBlockFrames));
        Channel::Rendered rendered;
        if (wanted > 0) {
            // The first value is how far `from` is into its fade-out window: with fromEnd 1500 and
            // fadeOut 500, position 1000 gives 0 and position 800 gives -200.
            const Fade out{position - (m_plan.fromEnd - m_plan.fadeOut), m_plan.fadeOut, false};
            rendered = from->render(m_mix.data(), wanted, out);
            // A gap only counts as an underrun when the channel still lacks the frames after
            // rendering.
            if (rendered.gap && !from->ready(wanted))
                m_underruns.fetch_add(1, std::memory_order_relaxed);
            // Both are heard where either is: the encoder's source may move to `to` before `from` falls silent.
            hear(m_plan.from, m_plan.to, *from, 0, rendered.frames);
        }
        fromFrames = rendered.frames;
        fromEnds = wanted == 0 || rendered.ended || rendered.drained || position + rendered.frames >= m_plan.fromEnd;
    }
    int offset = 0;
    if (!m_planStarted) {
        // The offset in this block where `to` begins: fromEnd 1500, overlap 200 and position 1000
        // give 300. If `from` renders only 120 frames before ending, the clamp below makes it 120,
        // so `to` follows directly.
        const int64_t startAt = m_plan.fromEnd - m_plan.overlap - position;
        if (!fromEnds && startAt >= fromFrames)
            return true;  // `to` waits, silent
        offset = static_cast<int>(std::clamp<int64_t>(startAt, 0, fromFrames));
        if (!to->start()) {
            m_plan = {};
            // True even without a plan, so the main loop does not render these two channels in
            // this block.
            return true;
        }
        m_planStarted = true;
        m_planToFrames = 0;
        postFromOutput(m_plan.to, Notice::Started);
    }
    // The fade-in counts the frames `to` has played since it started, across blocks.
    const Fade in{m_planToFrames, m_plan.fadeIn, true};
    const Channel::Rendered rendered =
        to->render(m_mix.data() + static_cast<ptrdiff_t>(offset) * kChannels, kBlockFrames - offset, in);
    if (rendered.gap && !to->ready(kBlockFrames - offset))
        m_underruns.fetch_add(1, std::memory_order_relaxed);
    hear(m_plan.from, m_plan.to, *to, offset, rendered.frames);
    m_planToFrames += rendered.frames;
    if (fromEnds)
        endTransition(*from);
    if (rendered.ended) {
        // Over before the transition was: it ends as any channel does.
        to->stop();
        postFromOutput(m_plan.to, Notice::End);
    }
    // The plan ends once `from` is silent and `to` has either risen fully or ended.
    if (m_planFromDone && (m_planToFrames >= m_plan.fadeIn || rendered.ended))
        m_plan = {};
    return true;
}

void Engine::renderBlock() {
    // The block is marked as running for waitForBlockEnd(). m_blocksDone is bumped before the mark
    // clears at the end.
    m_inBlock = true;
    const auto began = std::chrono::steady_clock::now();
    std::fill(m_mix.begin(), m_mix.end(), 0.0f);
    std::fill(m_encoderMix.begin(), m_encoderMix.end(), 0.0f);
    // Most of the time nothing records: its mix is left alone. A recorder that comes in mid-block starts with
    // the next one.
    m_recording = m_recorderFeed.load() != nullptr;
    if (m_recording)
        std::fill(m_recorderMix.begin(), m_recorderMix.end(), 0.0f);
    // A new plan waits while one is under way; of several, the latest counts.
    for (Transition* next = m_plans.readSlot(); next && (m_plan.from == 0 || !m_planStarted);
         next = m_plans.readSlot()) {
        m_plan = *next;
        m_planStarted = false;
        m_planFromDone = false;
        m_plans.commitRead();
    }
    const PlayingList& playing = *m_playing.load();
    // A copy, because renderTransition() may clear m_plan. The two channels are still skipped
    // below in this block.
    const Transition plan = m_plan;
    const bool planned = plan.from != 0 && renderTransition(playing);
    for (const auto& [id, channel] : playing) {
        // Cued channels are skipped here; only a transition starts them.
        if (channel->state() != ChannelState::Playing || (planned && (id == plan.from || id == plan.to)))
            continue;
        const Channel::Rendered rendered = channel->render(m_mix.data(), kBlockFrames);
        // An ended channel is stopped and told, and is left out of the encoder and recorder mixes
        // for this block.
        if (rendered.ended) {
            channel->stop();
            postFromOutput(id, Notice::End);
            continue;
        }
        if (rendered.gap && channel->state() == ChannelState::Playing && !channel->ready(kBlockFrames))
            m_underruns.fetch_add(1, std::memory_order_relaxed);
        hear(id, id, *channel, 0, rendered.frames);
    }
    toSamples(m_encoderMix.data(), kBlockFrames, m_encoded);
    // A feed that returns false dropped the block, which counts as an overrun; the encoder's
    // samples are converted even when no feed is set.
    if (const EncoderFeed* feed = m_feed.load(); feed && !(*feed)(m_encoded.data(), kBlockFrames))
        m_overruns.fetch_add(1, std::memory_order_relaxed);
    if (const EncoderFeed* feed = m_recorderFeed.load(); feed && m_recording) {
        toSamples(m_recorderMix.data(), kBlockFrames, m_recorded);
        if (!(*feed)(m_recorded.data(), kBlockFrames))
            m_overruns.fetch_add(1, std::memory_order_relaxed);
    }
    // A sink without room for the block also counts as an overrun.
    if (!m_sink->write(m_mix.data(), kBlockFrames))
        m_overruns.fetch_add(1, std::memory_order_relaxed);
    m_rendered += kBlockFrames;
    const int64_t took = (std::chrono::steady_clock::now() - began).count();
    // Only the rendering thread writes this value, so a plain load and store keep the maximum.
    if (took > m_worstBlockNs.load(std::memory_order_relaxed))
        m_worstBlockNs.store(took, std::memory_order_relaxed);
    m_blocksDone.fetch_add(1);
    m_inBlock = false;
}

bool Engine::sourcesReady() const {
    // Returns false at the first playing or cued channel that lacks a block, after dropping its
    // stale data on the output's side.
    for (const auto& [id, channel] : *m_playing.load()) {
        // A cued channel is waited for too: a transition may start it within the block.
        if (channel->state() != ChannelState::Playing && channel->state() != ChannelState::Cued)
            continue;
        channel->dropStale();
        if (!channel->ready(kBlockFrames))
            return false;
    }
    return true;
}

bool Engine::anythingPlaying() const {
    // Cued channels do not count, so a fast clock with only cued channels sleeps.
    const PlayingList& playing = *m_playing.load();
    return std::any_of(playing.begin(), playing.end(),
                       [](const auto& entry) { return entry.second->state() == ChannelState::Playing; });
}

void Engine::outputLoop() {
    auto start = m_clock->now();
    int64_t framesSinceStart = 0;
    while (m_running) {
        if (!m_clock->realTime()) {
            // The fast clock stands for a device exactly as quick as the decoders: it waits for their sound.
            const auto giveUp = std::chrono::steady_clock::now() + kMostDecoderWait;
            // Polls every 200 µs for up to 10 s. When that runs out, the block is rendered anyway,
            // and the gaps are counted as underruns.
            while (m_running && !sourcesReady() && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (!anythingPlaying() && !m_feed.load()) {
                // Nothing to hurry for: a fast clock would only spin.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
        }
        renderBlock();
        framesSinceStart += kBlockFrames;
        // The deadline comes from the total frames since `start`, not from block to block, so
        // rounding does not add up: 1024 frames at 44100 Hz are due about 23.2 ms after start.
        const auto due = start + std::chrono::nanoseconds(framesSinceStart * 1'000'000'000LL / kSampleRate);
        // After a stall of more than 250 ms, counting restarts from now and the next block renders
        // at once, instead of a burst that renders every missed block.
        if (m_clock->now() - due > kResyncAfter) {
            start = m_clock->now();
            framesSinceStart = 0;
            continue;
        }
        m_clock->sleepUntil(due);
    }
}

}  // namespace engine
