/*
 * Plays one file or web address at a time on the pre-listening engine, from the GUI thread. A file
 * opens at once; an http or https address opens on a helper thread, which leaves the source in the
 * shared Relay and posts opened() with its ticket. release() bumps the ticket, aborts and joins
 * that thread and frees the channel, so anything arriving late is ignored. A 100 ms timer
 * (watchBuffer) moves Buffering to Playing once enough is buffered, and back again when the
 * channel runs dry.
 */
#include "audio/media_player.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <mutex>

#include "audio/audio_library.h"
#include "audio/engine/decoder.h"
#include "audio/engine/engine.h"
#include "audio/listen_output.h"
#include "services/gui_post.h"
#include "services/time_format.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kOpenTimeoutSeconds = 10;
// Sound a live stream gathers before it plays, and after running dry.
constexpr int64_t kBufferFrames = engine::kSampleRate;

}  // namespace

// What reaches the player from other threads: engine notices and the opened web address. The player cuts it when
// it goes, so nothing posted later touches it.
struct MediaPlayer::Relay {
    std::mutex mutex;
    // Cleared by the destructor; other threads read it under the mutex before posting, so nothing
    // is posted to a player that has gone.
    MediaPlayer* player = nullptr;
    std::unique_ptr<engine::SoundSource> opened;
    // The ticket the open started with; opened() takes the source only when this matches, so a
    // source from an earlier address is never used.
    uint64_t openedTicket = 0;
};

MediaPlayer::MediaPlayer(ListenOutput& output, QObject* parent)
    : QObject(parent), m_output(output), m_relay(std::make_shared<Relay>()) {
    m_relay->player = this;
    m_bufferWatch.setInterval(100);
    connect(&m_bufferWatch, &QTimer::timeout, this, &MediaPlayer::watchBuffer);
    connect(&m_output, &ListenOutput::aboutToChange, this, &MediaPlayer::close);
}

MediaPlayer::~MediaPlayer() {
    {
        std::lock_guard lock(m_relay->mutex);
        m_relay->player = nullptr;
    }
    release();
}

engine::Engine::NoticeHandler MediaPlayer::notices() const {
    // Holds only a weak reference, so a handler the engine keeps after the Relay is gone does
    // nothing.
    return [relay = std::weak_ptr<Relay>(m_relay)](engine::ChannelId id, engine::Notice notice) {
        const auto alive = relay.lock();
        if (!alive)
            return;
        std::lock_guard lock(alive->mutex);
        if (MediaPlayer* player = alive->player)
            postToGui(player, [player, id, notice] { player->onNotice(id, notice); });
    };
}

void MediaPlayer::release() {
    m_bufferWatch.stop();
    // Any opened() already posted still carries the old ticket and returns at once.
    ++m_ticket;
    if (m_abortOpen)
        *m_abortOpen = true;
    // The abort flag is set before the join, so the helper thread is asked to stop before it is
    // waited for.
    if (m_opener.joinable())
        m_opener.join();
    m_abortOpen.reset();
    {
        std::lock_guard lock(m_relay->mutex);
        m_relay->opened.reset();
    }
    if (m_channel) {
        const engine::ChannelId channel = m_channel;
        m_channel = 0;
        m_output.engine().free(channel);
    }
    m_progress = 0;
}

void MediaPlayer::setURL(const QString& url) {
    release();
    m_url = url;
    m_live = url.startsWith(u"http://"_s, Qt::CaseInsensitive) || url.startsWith(u"https://"_s, Qt::CaseInsensitive);
    if (!m_live) {
        engine::ErrorCode error{};
        m_channel = m_output.engine().openFile(QFile::encodeName(url).toStdString(), notices(), &error);
        m_state = m_channel ? State::Buffering : State::Stopped;
        if (m_channel) {
            setVolume(m_volume);
            m_bufferWatch.start();
            watchBuffer();
        }
        return;
    }
    m_state = State::Buffering;
    // Taken after release() has incremented it, so it is unique to this open.
    const uint64_t ticket = m_ticket;
    auto abort = std::make_shared<std::atomic<bool>>(false);
    m_abortOpen = abort;
    m_opener = std::thread([address = url.toStdString(), abort, relay = m_relay, ticket] {
        engine::ErrorCode error{};
        auto source = engine::Decoder::openUrl(address, kOpenTimeoutSeconds, &error, abort);
        // Stored even when the open failed and the source is null, so opened() still runs and sets
        // the state to Stopped.
        std::lock_guard lock(relay->mutex);
        relay->opened = std::move(source);
        relay->openedTicket = ticket;
        if (MediaPlayer* player = relay->player)
            postToGui(player, [player, ticket] { player->opened(ticket); });
    });
}

void MediaPlayer::opened(uint64_t ticket) {
    if (ticket != m_ticket)
        return;
    std::unique_ptr<engine::SoundSource> source;
    {
        std::lock_guard lock(m_relay->mutex);
        if (m_relay->openedTicket == ticket)
            source = std::move(m_relay->opened);
    }
    // The helper posted this call as its last step, so the join only waits for it to return.
    if (m_opener.joinable())
        m_opener.join();
    m_abortOpen.reset();
    if (!source) {
        m_state = State::Stopped;
        return;
    }
    m_channel = m_output.engine().openSource(std::move(source), notices());
    setVolume(m_volume);
    m_bufferWatch.start();
    watchBuffer();
}

void MediaPlayer::watchBuffer() {
    if (!m_channel)
        return;
    engine::Engine& output = m_output.engine();
    const int64_t buffered = output.bufferedFrames(m_channel);
    if (m_state == State::Buffering) {
        // A file starts once its first block is decoded, so it never begins with a gap.
        m_progress = m_live ? static_cast<int>(std::min<int64_t>(100, buffered * 100 / kBufferFrames))
                            : (output.ready(m_channel) ? 100 : 0);
        if (m_progress >= 100) {
            engine::ErrorCode error{};
            output.play(m_channel, false, &error);
            m_state = State::Playing;
        }
    } else if (m_state == State::Playing && buffered == 0 && !output.ready(m_channel)) {
        output.pause(m_channel);
        m_state = State::Buffering;
        m_progress = 0;
    }
}

void MediaPlayer::play() {
    if (!m_channel) {
        // A stopped live stream has no channel left, so play opens the address again; after
        // close() the state is Undefined and nothing reopens.
        if (m_state == State::Stopped && !m_url.isEmpty())
            setURL(m_url);
        return;
    }
    // watchBuffer() starts playback itself once enough is buffered.
    if (m_state == State::Buffering)
        return;
    engine::ErrorCode error{};
    if (m_output.engine().play(m_channel, false, &error))
        m_state = State::Playing;
}

void MediaPlayer::pause() {
    if (!m_channel || m_state != State::Playing)
        return;
    m_output.engine().pause(m_channel);
    m_state = State::Paused;
}

void MediaPlayer::stop() {
    if (m_live) {
        // A live stream has nothing to keep: it is let go of, and play opens it again.
        release();
    } else if (m_channel) {
        m_output.engine().stop(m_channel);
        m_output.engine().seekFrames(m_channel, 0);
    }
    if (m_state != State::Undefined)
        m_state = State::Stopped;
}

void MediaPlayer::close() {
    release();
    m_state = State::Undefined;
}

void MediaPlayer::onNotice(engine::ChannelId id, engine::Notice notice) {
    // Notices for a freed or replaced channel are dropped; End stops the player as the stop button
    // would, rewinding a file.
    if (id != m_channel || notice != engine::Notice::End)
        return;
    stop();
}

double MediaPlayer::currentPosition() const {
    return m_channel ? static_cast<double>(m_output.engine().positionFrames(m_channel)) / engine::kSampleRate : 0;
}

void MediaPlayer::setCurrentPosition(double seconds) {
    if (m_channel)
        m_output.engine().seekFrames(m_channel, llround(std::max(seconds, 0.0) * engine::kSampleRate));
}

double MediaPlayer::duration() const {
    const int64_t frames = m_channel ? m_output.engine().lengthFrames(m_channel) : 0;
    // An unknown length (0 or negative, as for a live stream) gives 0, and durationString() is
    // then empty.
    return frames > 0 ? static_cast<double>(frames) / engine::kSampleRate : 0;
}

QString MediaPlayer::durationString() const {
    return duration() > 0 ? FormatPlayTime(duration()) : QString();
}

QString MediaPlayer::name() const {
    return m_live ? m_url : QFileInfo(m_url).completeBaseName();
}

void MediaPlayer::setVolume(int volume) {
    // Kept even without a channel, so the next channel opened gets the same volume.
    m_volume = std::clamp(volume, 0, 100);
    if (m_channel)
        m_output.engine().setVolume(m_channel, static_cast<float>(m_volume) / 100.0f);
}
