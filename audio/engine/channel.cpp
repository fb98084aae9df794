/*
 * Plays one source: a decoder thread fills a ring of chunks ahead of the output thread, which
 * pulls frames in render() and mixes them in. A seek bumps a generation counter that tags every
 * chunk and the position words, so the output discards chunks from before a seek and the decoder
 * reseeks when it sees a new generation. m_wake is a counter the decoder waits on; freeing a slot,
 * seeking or stopping increments it. render() then glides gain, runs the equalizer, takes levels
 * and recent sound, and adds volume and pan into the mix.
 */
#include "audio/engine/channel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

constexpr size_t kRingChunks = 16;         // decoded ahead: about 1.5 s
// m_block is sized for this, so render() serves at most this many frames per call.
constexpr size_t kMostBlockFrames = 4096;  // the largest block render() is asked for

}  // namespace

// m_opening starts true only for network sources, letting ready() report true until the first read
// returns. The thread starts last, once every member it reads is built.
Channel::Channel(std::unique_ptr<SoundSource> decoder, bool network, NoticeSink notices)
    : m_decoder(std::move(decoder)),
      m_network(network),
      m_length(m_decoder->info().lengthFrames),
      m_notices(std::move(notices)),
      m_ring(kRingChunks),
      m_info(m_decoder->info()),
      m_opening(network),
      m_block(kMostBlockFrames * kChannels) {
    m_thread = std::thread([this] { decodeLoop(); });
}

Channel::~Channel() {
    shutdown();
}

// The stop flag is set before interrupting so a read cut short is not taken for a failure, and the
// source is reset only after join so the thread never uses it after it goes. A second call finds
// no decoder and no thread to join.
void Channel::shutdown() {
    m_stopThread = true;
    if (m_decoder)
        m_decoder->interrupt();
    wakeDecoder();
    if (m_thread.joinable())
        m_thread.join();
    // The source (its file, its connection) goes now, not when the output lets go of the channel.
    m_decoder.reset();
}

// Incrementing before notify means a decoder that already loaded the old value returns from its
// wait at once instead of sleeping through the wake.
void Channel::wakeDecoder() {
    m_wake.fetch_add(1, std::memory_order_release);
    m_wake.notify_one();
}

void Channel::decodeLoop() {
    for (;;) {
        // Read before any check, so any wake after this point changes the value and the wait at
        // the end of the pass does not block.
        const uint32_t seen = m_wake.load(std::memory_order_acquire);
        if (m_stopThread)
            return;
        // The generation first, then its target: a target newer than the generation is only sought twice.
        const uint64_t generation = m_generation.load(std::memory_order_acquire);
        // A new generation is handled before any read: the decoder seeks and restarts m_decodedTo
        // at the target under that generation's tag.
        if (generation != m_decodedGeneration) {
            const int64_t target = m_seekTo.load();
            m_decoder->seek(static_cast<double>(target) / kSampleRate);
            m_decodedGeneration = generation;
            m_decodedTo = positionWord(generation, target);
            continue;
        }
        // After the end or a failure the decoder only waits, for a seek or shutdown.
        const bool done = m_endedGeneration.load() == generation || m_failure.load() != ErrorCode::Ok;
        Chunk* chunk = done ? nullptr : m_ring.writeSlot();
        if (!chunk) {
            m_wake.wait(seen, std::memory_order_acquire);
            continue;
        }
        const int got = m_decoder->read(chunk->samples.data(), kChunkFrames);
        // Changes found during a read are published under the mutex for info() and metadata().
        if (SourceInfo opened; m_decoder->takeInfo(&opened)) {
            std::lock_guard lock(m_sourceMutex);
            m_info = opened;
        }
        m_opening = false;
        std::string title;
        if (m_decoder->takeMetadata(&title)) {
            {
                std::lock_guard lock(m_sourceMutex);
                m_metadata = title;
            }
            m_notices(Notice::Meta);
        }
        // A read of zero frames is either a failure, held in m_failure and reported once, or the
        // end of this generation's data.
        if (got == 0) {
            // A source let go of (shutdown) says nothing more.
            if (const ErrorCode why = m_decoder->failure(); why != ErrorCode::Ok && !m_stopThread) {
                m_failure = why;
                m_notices(Notice::Failed);
            } else {
                m_endedGeneration = generation;
            }
            continue;
        }
        // The tag lets render() and dropStale() discard chunks decoded before a later seek.
        chunk->generation = generation;
        chunk->frames = got;
        m_ring.commitWrite();
        // Only this thread stores m_decodedTo, so a plain load and store cannot lose an update.
        m_decodedTo = m_decodedTo.load() + static_cast<uint64_t>(got);
    }
}

// For a network source the seek is refused and play continues from where it is.
void Channel::play(bool restart) {
    if (restart)
        seek(0);
    m_state = ChannelState::Playing;
}

// Only a playing channel becomes paused; a stopped one stays stopped.
void Channel::pause() {
    ChannelState playing = ChannelState::Playing;
    m_state.compare_exchange_strong(playing, ChannelState::Paused);
}

void Channel::stop() {
    m_state = ChannelState::Stopped;
}

// A negative length means unknown and allows any non-negative frame. The position is stored under
// the next generation's tag before the generation itself, so render() either sees the old tag and
// leaves the position alone or sees the new one.
bool Channel::seek(int64_t frame) {
    if (m_network || frame < 0 || (m_length >= 0 && frame > m_length))
        return false;
    const uint64_t generation = m_generation.load() + 1;
    m_position = positionWord(generation, frame);
    m_seekTo = frame;
    m_generation = generation;
    wakeDecoder();
    m_notices(Notice::Seek);
    return true;
}

// Bands past kMostEqBands are dropped; render() takes the published set before its next equalizer
// pass.
void Channel::setEqBands(const std::vector<PeakingBand>& bands) {
    EqBands settings;
    settings.count = static_cast<int>(std::min<size_t>(bands.size(), kMostEqBands));
    std::copy_n(bands.begin(), settings.count, settings.band.begin());
    m_eqBands.publish(settings);
}

std::string Channel::metadata() const {
    std::lock_guard lock(m_sourceMutex);
    return m_metadata;
}

SourceInfo Channel::info() const {
    std::lock_guard lock(m_sourceMutex);
    return m_info;
}

// True when waiting longer would not help, or when the decoder is at least count frames ahead of
// the play position in the current generation. Example: position 1000, decoded to 5000 under the
// same tag: count 4000 is ready, 4096 is not.
bool Channel::ready(int count) const {
    const uint64_t generation = m_generation.load();
    if (m_endedGeneration.load() == generation || m_stopThread || m_opening || m_failure.load() != ErrorCode::Ok)
        return true;
    const uint64_t decoded = m_decodedTo.load();
    return decoded >> 48 == (generation & 0xFFFF) && positionOf(decoded) - position() >= count;
}

// Zero while the decoded mark still carries an older generation's tag.
int64_t Channel::buffered() const {
    const uint64_t decoded = m_decodedTo.load();
    if (decoded >> 48 != (m_generation.load() & 0xFFFF))
        return 0;
    return std::max<int64_t>(0, positionOf(decoded) - position());
}

// Discards leading chunks from older generations and wakes the decoder if that freed a slot.
void Channel::dropStale() {
    const uint64_t generation = m_generation.load(std::memory_order_acquire);
    bool dropped = false;
    for (Chunk* chunk = m_ring.readSlot(); chunk && chunk->generation != generation; chunk = m_ring.readSlot()) {
        m_chunkOffset = 0;
        m_ring.commitRead();
        dropped = true;
    }
    if (dropped)
        wakeDecoder();
}

// Copies frames of the current generation from the ring into m_block, discarding stale chunks on
// the way, then pads with silence. ended comes only when the source is done and nothing is left to
// play. A shortfall before the end counts as a gap, unless no sound has yet come in this
// generation and the wait is within kStartGraceFrames.
Channel::Rendered Channel::render(float* mix, int count) {
    Rendered result;
    if (m_state.load() != ChannelState::Playing)
        return result;
    const size_t wanted = std::min(static_cast<size_t>(count), kMostBlockFrames);
    const uint64_t generation = m_generation.load(std::memory_order_acquire);
    // The ended mark first, then the ring: what was decoded before the end is in the ring by then.
    const bool sourceEnded = m_endedGeneration.load(std::memory_order_acquire) == generation;
    size_t taken = 0;
    bool freed = false;
    while (taken < wanted) {
        Chunk* chunk = m_ring.readSlot();
        if (!chunk)
            break;
        // A partly read chunk keeps its offset in m_chunkOffset across calls; only a fully read or
        // stale chunk is released.
        if (chunk->generation == generation) {
            const size_t n = std::min(wanted - taken, static_cast<size_t>(chunk->frames) - m_chunkOffset);
            std::memcpy(&m_block[taken * kChannels], &chunk->samples[m_chunkOffset * kChannels],
                        n * kChannels * sizeof(float));
            taken += n;
            m_chunkOffset += n;
            if (m_chunkOffset < static_cast<size_t>(chunk->frames))
                continue;
        }
        m_chunkOffset = 0;
        m_ring.commitRead();
        freed = true;
    }
    if (freed)
        wakeDecoder();
    std::fill(m_block.begin() + static_cast<ptrdiff_t>(taken * kChannels),
              m_block.begin() + static_cast<ptrdiff_t>(wanted * kChannels), 0.0f);
    result.frames = static_cast<int>(taken);
    result.ended = sourceEnded && taken == 0 && m_ring.readable() == 0;
    if (result.ended)
        return result;
    if (generation != m_renderedGeneration) {
        m_renderedGeneration = generation;
        m_sounded = false;
        m_waitedFrames = 0;
    }
    if (taken < wanted && !sourceEnded) {
        if (!m_sounded)
            m_waitedFrames += static_cast<int64_t>(wanted - taken);
        result.gap = m_sounded || m_waitedFrames > kStartGraceFrames;
    }
    m_sounded = m_sounded || taken > 0;
    // The position advances only if it still carries this generation's tag; if a seek stored a new
    // word meanwhile, the exchange fails and the seek's position stands.
    uint64_t expected = m_position.load();
    if (expected >> 48 == (generation & 0xFFFF))
        m_position.compare_exchange_strong(expected, expected + taken);

    const int frames = result.frames;
    applyGain(frames);
    if (const EqBands* bands = m_eqBands.take())
        m_eq.setBands(bands->band.data(), bands->count);
    m_eq.process(m_block.data(), frames);

    // Levels and the recent sound are taken after the equalizer and before volume and pan; callers scale.
    float peakLeft = 0;
    float peakRight = 0;
    for (int i = 0; i < frames; ++i) {
        peakLeft = std::max(peakLeft, std::fabs(m_block[static_cast<size_t>(2 * i)]));
        peakRight = std::max(peakRight, std::fabs(m_block[static_cast<size_t>(2 * i + 1)]));
    }
    m_recent.append(m_block.data(), frames);
    // Peaks are clipped at 1 and scaled to 0..32768, left in the low 16 bits and right in the
    // high: peaks 0.5 and 1.0 give 16384 | 32768 << 16.
    auto toLevel = [](float peak) { return static_cast<uint32_t>(std::lround(std::min(peak, 1.0f) * 32768)); };
    m_level = toLevel(peakLeft) | (toLevel(peakRight) << 16);

    const float volume = m_volume.load();
    const float pan = m_pan.load();
    // Pan only lowers the far side: pan 0.25 at volume 1 gives left 0.75 and right 1.
    const float left = volume * (pan > 0 ? 1 - pan : 1);
    const float right = volume * (pan < 0 ? 1 + pan : 1);
    for (int i = 0; i < frames; ++i) {
        mix[2 * i] += m_block[static_cast<size_t>(2 * i)] * left;
        mix[2 * i + 1] += m_block[static_cast<size_t>(2 * i + 1)] * right;
    }
    return result;
}

// Until the first frames are heard the gain jumps straight to its target, so a channel starting at
// a set gain does not fade in. A later change spreads over kGainGlideFrames frames by a fixed
// step, clamped so it never passes the target: from 1.0 to 0.5 the step is -0.5 divided by
// kGainGlideFrames.
void Channel::applyGain(int frames) {
    const float target = m_gain.load(std::memory_order_relaxed);
    if (!m_heard)
        m_appliedGain = m_glideTarget = target;
    m_heard = m_heard || frames > 0;
    if (target != m_glideTarget) {
        m_glideTarget = target;
        m_glideStep = (target - m_appliedGain) / kGainGlideFrames;
    }
    // At unity with no glide under way the block is left as it is.
    if (m_appliedGain == 1.0f && target == 1.0f)
        return;
    for (int i = 0; i < frames; ++i) {
        if (m_appliedGain != target) {
            m_appliedGain += m_glideStep;
            if ((m_glideStep > 0) == (m_appliedGain > target))
                m_appliedGain = target;
        }
        m_block[static_cast<size_t>(2 * i)] *= m_appliedGain;
        m_block[static_cast<size_t>(2 * i + 1)] *= m_appliedGain;
    }
}

}  // namespace engine
