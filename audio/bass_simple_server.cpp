/*
 * Runs the radio station from a quiet tone channel and an external encoder process. The engine's
 * encoder feed sends that process either the player's channel or the tone, and its MP3 output fans
 * out to the listener server, the Icecast relay and the air recorder. Start tears down the
 * previous run, then starts the tone, the encoder, the listener server and the relay, and attaches
 * the player or the silence. Listener events come from the server thread into a mutex-guarded
 * queue and are applied on the GUI thread at most every kListenerEventsIntervalMs. Encoder exits
 * arrive tagged with a generation: early ones fail the start, later ones restart with a growing
 * delay.
 */
#include "audio/bass_simple_server.h"

#include "audio/audio_library.h"
#include "audio/bass_simple.h"
#include "audio/engine/encoder_process.h"
#include "audio/engine/engine.h"
#include "audio/engine/sine_source.h"
#include "audio/engine/stream_server.h"
#include "audio/stream_server_defaults.h"
#include "services/gui_post.h"

#include <QHash>
#include <QSet>
#include <QSignalBlocker>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The relay's events as the log tells them.
QString relayText(const engine::IcecastRelay::Event& event, const QString& place) {
    using K = engine::IcecastRelay::Event::Kind;
    QString text = QString::fromStdString(event.text);
    // Connected and Retrying ignore the event's text; the others append it after the place.
    switch (event.kind) {
        case K::Connected:
            return u"Ретрансляция: поток передаётся на сервер Icecast "_s + place;
        case K::Refused:
            return u"Ретрансляция: сервер Icecast "_s + place + u" отказал в приёме потока: "_s + text;
        case K::Failed:
            return u"Ретрансляция: не удалось подключиться к серверу Icecast "_s + place + u": "_s + text;
        case K::Dropped:
            return u"Ретрансляция: связь с сервером Icecast "_s + place + u" прервана: "_s + text;
        case K::Retrying:
            return u"Ретрансляция: повторное подключение через "_s + QString::number(event.seconds) + u" с"_s;
    }
    // A kind outside the switch is logged as the bare event text.
    return text;
}

}  // namespace

TBassSimpleUserStream::TBassSimpleUserStream(AudioLibrary& library)
    : m_library(library), m_tone(std::make_shared<engine::ToneSettings>()) {
    m_library.InitAudioLibrary();
}

TBassSimpleUserStream::~TBassSimpleUserStream() {
    FreeStream();
}

void TBassSimpleUserStream::setVolume(int volume) {
    // Kept even when unloaded and applied by LoadStream; e.g. 150 is stored as 100 and sent as
    // gain 1.0.
    m_volume = static_cast<quint8>(std::clamp(volume, 0, 100));
    if (m_loaded)
        m_library.engine().setVolume(m_stream, m_volume / 100.0f);
}

AudioResult TBassSimpleUserStream::LoadStream() {
    m_loaded = false;
    FreeStream();
    // A new tone replaces the old channel; its volume is set again, and m_played is cleared so
    // Play starts it.
    m_stream = m_library.engine().openSource(std::make_unique<engine::SineSource>(m_tone), nullptr);
    if (!m_stream)
        return AudioResult::failure(u"Ошибка"_s, u"Не удалось создать тихий сигнал для слушателей"_s);
    m_loaded = true;
    setVolume(m_volume);
    m_played = false;
    return {};
}

AudioResult TBassSimpleUserStream::Play() {
    // Not loaded, or already playing: success with nothing done.
    if (!m_loaded || m_played)
        return {};
    engine::ErrorCode error{};
    if (!m_library.engine().play(m_stream, !m_paused, &error))
        return AudioResult::failure(
            u"Ошибка воспроизведения"_s,
            u"Не удалось запустить воспроизведение тихого сигнала для слушателей\r\n"_s + describeAudioError(error));
    m_played = true;
    m_paused = false;
    return {};
}

AudioResult TBassSimpleUserStream::Pause() {
    if (!m_loaded)
        return {};
    if (m_paused)
        return Play();
    m_library.engine().pause(m_stream);
    m_paused = true;
    m_played = false;
    return {};
}

void TBassSimpleUserStream::Stop() {
    if (!m_loaded)
        return;
    m_library.engine().stop(m_stream);
    m_played = false;
    m_paused = false;
}

void TBassSimpleUserStream::FreeStream() {
    // All three flags are cleared before the channel goes, so Status reports no channel
    // afterwards.
    m_loaded = m_played = m_paused = false;
    if (m_stream)
        m_library.engine().free(m_stream);
    m_stream = 0;
}

PlayerStatus TBassSimpleUserStream::Status() const {
    return playerStatus(m_loaded, m_paused, m_played);
}

int bitrateOfCommandLine(const QString& commandLine) {
    // Arguments are split on spaces, so "-b192" is not found; "lame -r -s 44100 -b 128 -" gives
    // 128, "-b 192" gives 192, and "-b 0" or a trailing "-b" gives the default 128.
    const QStringList args = commandLine.split(u' ', Qt::SkipEmptyParts);
    const qsizetype at = args.indexOf(u"-b"_s);
    bool ok = false;
    const int kbps = at >= 0 && at + 1 < args.size() ? args[at + 1].toInt(&ok) : 0;
    return ok && kbps > 0 ? kbps : 128;
}

TBassSimpleServer::TBassSimpleServer(AudioLibrary& library, QObject* parent)
    : QObject(parent), m_library(library), m_silent(std::make_unique<TBassSimpleUserStream>(library)) {
    m_restartTimer.setSingleShot(true);
    connect(&m_restartTimer, &QTimer::timeout, this, &TBassSimpleServer::restartEncoder);
    // Started now, so scheduleEvents can measure the gap since the last apply from the very first
    // event.
    m_sinceEvents.start();
    // The tone feeds the encoder but is not heard on the local output.
    m_silent->setVolume(0);
    // The encoder reads 16-bit samples: channels are made that way from here on.
    m_library.setStreamFlags(0);
    m_eventsTimer.setSingleShot(true);
    connect(&m_eventsTimer, &QTimer::timeout, this, &TBassSimpleServer::applyEvents);
    m_startCheck.setSingleShot(true);
    connect(&m_startCheck, &QTimer::timeout, this, &TBassSimpleServer::encoderSettled);
    m_server =
        std::make_unique<engine::StreamServer>([this](const engine::StreamServer::Event& event) { keepEvent(event); });
    m_relay = std::make_unique<engine::IcecastRelay>([this](const engine::IcecastRelay::Event& event) {
        // The event is copied into the posted call; m_relayPlace is read later, on the GUI thread,
        // when the text is made.
        postToGui(this, [this, event] {
            using K = engine::IcecastRelay::Event::Kind;
            const bool error = event.kind == K::Refused || event.kind == K::Failed || event.kind == K::Dropped;
            Q_EMIT relayLog(relayText(event, m_relayPlace), error);
        });
    });
}

TBassSimpleServer::~TBassSimpleServer() {
    // Going at shutdown is no change anyone should hear of: the parts that listen are going too.
    const QSignalBlocker quiet(this);
    Stop();
}

void TBassSimpleServer::keepEvent(const engine::StreamServer::Event& event) {
    bool post = false;
    {
        std::lock_guard lock(m_eventsMutex);
        m_events.push_back(event);
        // exchange returns the old flag, so only the first event after an apply posts; e.g. a
        // thousand arrivals between applies cost one post.
        post = !std::exchange(m_eventsPosted, true);
    }
    if (post)
        postToGui(this, [this] { scheduleEvents(); });
}

void TBassSimpleServer::scheduleEvents() {
    // A running timer will apply these events when it fires.
    if (m_eventsTimer.isActive())
        return;
    // E.g. last applied 50 ms ago gives a 150 ms wait; 300 ms ago gives a negative wait and an
    // apply at once.
    const qint64 wait = kListenerEventsIntervalMs - m_sinceEvents.elapsed();
    if (wait <= 0)
        applyEvents();
    else
        m_eventsTimer.start(static_cast<int>(wait));
}

void TBassSimpleServer::applyEvents() {
    std::vector<engine::StreamServer::Event> events;
    {
        std::lock_guard lock(m_eventsMutex);
        // Swapping keeps the lock short; clearing m_eventsPosted lets the next event post again.
        events.swap(m_events);
        m_eventsPosted = false;
    }
    m_sinceEvents.restart();
    using Kind = engine::StreamServer::Event::Kind;
    QList<ListenerChange> changes;
    QSet<QString> present;  // built at the first departure
    QHash<QString, int> leaving;
    bool presentBuilt = false;
    bool update = false;
    qsizetype count = IPClients.size();
    // E.g. with 3 listeners and the events Connected, Connected, Departed, count goes 4, 5, 4 and
    // most ends at 5.
    qsizetype most = count;
    for (const auto& event : events) {
        // From an earlier run: its listeners were dropped with it.
        if (event.run != m_liveRun)
            continue;
        const QString client = QString::fromStdString(event.client);
        switch (event.kind) {
            case Kind::AcceptFailed:
                // continue skips update = true, so an accept failure alone raises no OnUpdate.
                Q_EMIT acceptFailed(client);
                continue;
            case Kind::Connected:
                IPClients << client;
                if (presentBuilt)
                    present.insert(client);
                most = std::max(most, ++count);
                changes.append({true, client});
                break;
            case Kind::Departed:
                if (!presentBuilt) {
                    // Built once from IPClients as it stands, which includes arrivals earlier in
                    // this batch; later arrivals are inserted above.
                    present = QSet<QString>(IPClients.cbegin(), IPClients.cend());
                    presentBuilt = true;
                }
                // One already kicked from the list is gone from it already.
                if (present.remove(client)) {
                    // Counts how many entries of this client to drop, since IPClients can hold the
                    // same text more than once.
                    ++leaving[client];
                    --count;
                    changes.append({false, client});
                }
                break;
            // A refusal changes no list but still sets update, so OnUpdate follows.
            case Kind::Refused:
                break;
        }
        update = true;
    }
    if (!leaving.isEmpty())
        IPClients.removeIf([&leaving](const QString& client) {
            const auto it = leaving.find(client);
            if (it == leaving.end() || *it == 0)
                return false;
            --*it;
            return true;
        });
    if (!changes.isEmpty())
        Q_EMIT listenersChanged(changes, static_cast<int>(most));
    if (update)
        Q_EMIT OnUpdate();
}

// Uses the command line of the current settings, so it names the one that failed.
QString TBassSimpleServer::encoderFailureText() const {
    return u"Не удалось запустить кодировщик\r\n"_s + m_settings.BitRateLame + u"\r\n"_s +
           describeAudioError(engine::ErrorCode::Create, u"Команда не запустилась или сразу завершилась"_s);
}

AudioResult TBassSimpleServer::fail(const QString& text) {
    // Every failing path of Start goes through this, so it leaves the station fully stopped.
    Stop();
    return AudioResult::failure(u"Ошибка запуска радиостанции"_s, text);
}

AudioResult TBassSimpleServer::Start(const Settings& settings, TBassSimple* player) {
    Stop();
    m_settings = settings;
    // A null player keeps the one named before; with none ever named, Start returns ok without
    // going on air.
    if (player)
        m_player = player;
    if (!m_player)
        return {};
    // Non-zero flags mean 32-bit float channels, which this encoder feed does not take.
    if (m_library.StreamFlags() != 0)
        return fail(u"Радиопоток не работает с 32-битными каналами\r\nВыключите обработку звука с плавающей точкой"_s);
    if (AudioResult silence = m_silent->LoadStream(); !silence.ok())
        return fail(silence.text());
    if (AudioResult silence = m_silent->Play(); !silence.ok())
        return fail(silence.text());

    // The encoder hears the tone until AttachPlayer switches it.
    m_library.engine().setEncoderSource(m_silent->stream());
    // Cleared so an early exit of this encoder counts as a failed start, not a restart.
    m_restarting = false;
    if (!startEncoder())
        return fail(encoderFailureText());
    // A new start begins the restart pauses afresh.
    m_restartDelayMs = kFirstRestartDelayMs;

    const bool portValid = settings.Port > 0 && settings.Port < 65536;
    engine::StreamServer::Settings listening;
    listening.address = settings.IPADDR.trimmed().toStdString();
    // An invalid port never reaches the server: m_serverPort stays 0 and the start fails below.
    listening.port = static_cast<uint16_t>(portValid ? settings.Port : 0);
    listening.burstBytes = static_cast<size_t>(std::max(settings.BufferSize, 0));
    listening.maxClients = settings.MaxUserCount;
    listening.stationName = settings.StationName.toStdString();
    listening.bitrateKbps = bitrateOfCommandLine(settings.BitRateLame);
    m_serverPort = portValid ? m_server->start(listening) : 0;
    // Also fails if the server ended up on another port than the one asked for.
    if (m_serverPort == 0 || static_cast<int>(m_serverPort) != settings.Port)
        return fail(u"Не удалось открыть сервер для слушателей на "_s + settings.IPADDR.trimmed() + u':' +
                    QString::number(settings.Port) + u"\r\n"_s +
                    describeAudioError(engine::ErrorCode::Init, u"Адрес недоступен или порт занят"_s));
    // Events tagged with any other run are dropped in applyEvents.
    m_liveRun = m_server->run();
    m_started = true;
    Q_EMIT activeChanged(true);
    startRelay(listening.bitrateKbps);
    // With the player not yet playing, the tone keeps feeding the encoder.
    if (m_player->Status() == PlayerStatus::Playing)
        AttachPlayer(m_player);
    else
        AttachSilence(m_player);
    return {};
}

bool TBassSimpleServer::startEncoder() {
    engine::StreamServer* server = m_server.get();
    engine::IcecastRelay* relay = m_relay.get();
    engine::AirRecorder* recorder = &m_airRecorder;
    // Each start gets a new generation; its exit notice carries it, so notices of replaced
    // encoders can be told apart.
    const quint64 generation = ++m_encoderGeneration;
    m_encoder = engine::EncoderProcess::start(
        m_settings.BitRateLame.toStdString(),
        [server, relay, recorder](const uint8_t* bytes, size_t count) {
            server->push(bytes, count);
            relay->push(bytes, count);
            recorder->push(bytes, count);
        },
        [this, generation] { postToGui(this, [this, generation] { encoderExited(generation); }); });
    if (!m_encoder)
        return false;
    // Timed so encoderExited can tell a long run from one that keeps failing.
    m_encoderStarted.start();
    // An encoder that cannot take its command line (a wrong option, a missing library) ends at once; that is
    // told when it happens, never waited for here.
    m_startCheck.start(kStartCheckMs);
    engine::EncoderProcess* encoder = m_encoder.get();
    m_library.engine().setEncoderFeed(
        [encoder](const int16_t* samples, int frames) { return encoder->write(samples, frames); });
    return true;
}

void TBassSimpleServer::retireEncoder() {
    // Stopping the check keeps encoderExited from treating a later exit as a failed start; the
    // feed is detached before the encoder pointer goes.
    m_startCheck.stop();
    m_library.engine().setEncoderFeed(nullptr);
    // It may take a second to end: not on this thread.
    m_reaper.retire(std::move(m_encoder));
}

void TBassSimpleServer::encoderSettled() {
    // The check timer expired with the encoder still alive; for a restart, that success is
    // announced.
    if (!m_started || !m_encoder)
        return;
    if (std::exchange(m_restarting, false))
        Q_EMIT encoderRestarted();
}

void TBassSimpleServer::encoderExited(quint64 generation) {
    // Stale notices are ignored, e.g. the exit of an encoder replaced by applyOnAir, or anything
    // after Stop.
    if (!m_started || generation != m_encoderGeneration)
        return;
    // An exit within kStartCheckMs of a fresh Start fails the whole start; during a restart, an
    // early exit falls through to another retry.
    if (m_startCheck.isActive() && !m_restarting) {
        const AudioResult failed = fail(encoderFailureText());
        Q_EMIT startFailed(failed);
        return;
    }
    // The stream must not go quiet for good: the listener server stays up at its address while the encoder is
    // started again, after a pause that grows while it keeps failing.
    retireEncoder();
    // Pauses double from 1000 ms up to the 30000 ms cap: 1, 2, 4, 8, 16 and then 30 seconds are
    // reported, and a run longer than kStableRunMs starts again at 1.
    if (m_encoderStarted.isValid() && m_encoderStarted.elapsed() > kStableRunMs)
        m_restartDelayMs = kFirstRestartDelayMs;
    Q_EMIT encoderDied(m_restartDelayMs / 1000);
    m_restartTimer.start(m_restartDelayMs);
    m_restartDelayMs = std::min(m_restartDelayMs * 2, kLastRestartDelayMs);
}

void TBassSimpleServer::restartEncoder() {
    // Nothing to do once stopped, or if an encoder was already started meanwhile.
    if (!m_started || m_encoder)
        return;
    m_restarting = true;
    // startEncoder already advanced the generation, so this call passes the check; with
    // m_restarting set and no check running, it schedules the next retry.
    if (!startEncoder())
        encoderExited(m_encoderGeneration);
}

bool TBassSimpleServer::encoderRunning() const {
    return m_encoder && m_encoder->alive();
}

void TBassSimpleServer::Stop() {
    // activeChanged(false) goes out only if the station was on, while OnUpdate is always emitted.
    const bool wasStarted = std::exchange(m_started, false);
    m_restartTimer.stop();
    retireEncoder();
    // Source 0 detaches the encoder from any channel.
    m_library.engine().setEncoderSource(0);
    m_relay->stop();
    m_relaySettings.reset();
    m_server->stop();
    // Events of this run still on their way find another run live and are dropped.
    m_liveRun = 0;
    m_silent->FreeStream();
    m_serverPort = 0;
    // Listeners are cleared at once, and their later Departed events are dropped by the run check.
    IPClients.clear();
    if (wasStarted)
        Q_EMIT activeChanged(false);
    Q_EMIT OnUpdate();
}

bool TBassSimpleServer::Active() const {
    return m_started;
}

void TBassSimpleServer::Kick(const QString& clientIp) {
    if (!Active())
        return;
    m_server->kick(clientIp.toStdString());
    // Removed at once; the server's Departed event for it then finds it gone and removes nothing
    // more.
    IPClients.removeOne(clientIp);
    Q_EMIT OnUpdate();
}

void TBassSimpleServer::KickAll() {
    if (!Active())
        return;
    m_server->kick(std::string());
    // The Departed events that follow find nobody left to remove.
    IPClients.clear();
    Q_EMIT OnUpdate();
}

void TBassSimpleServer::setStreamTitle(const QString& title) {
    m_server->setTitle(title.toStdString());
    m_relay->setTitle(title.toStdString());
}

bool TBassSimpleServer::applyOnAir(const Settings& settings) {
    if (!Active())
        return false;
    // Compared trimmed, as Start uses the address; the new address, port and limits are not copied
    // into m_settings.
    const bool placeChanged =
        settings.IPADDR.trimmed() != m_settings.IPADDR.trimmed() || settings.Port != m_settings.Port;
    const bool encoderChanged = settings.BitRateLame != m_settings.BitRateLame;
    m_settings.StationName = settings.StationName;
    m_settings.BitRateLame = settings.BitRateLame;
    m_settings.relay = settings.relay;
    // With no encoder, as between restarts, only the new command line is stored, and the next
    // restart uses it from m_settings.
    if (encoderChanged && m_encoder) {
        // The old encoder writes out its last frame before the new one begins, so the stream stays whole.
        m_library.engine().setEncoderFeed(nullptr);
        (void)m_encoder->finish(kFinishMs);
        retireEncoder();
        if (!startEncoder())
            encoderExited(m_encoderGeneration);
    }
    // Listeners see the new name and the bit rate of the new command line.
    m_server->setIdentity(settings.StationName.toStdString(), bitrateOfCommandLine(settings.BitRateLame));
    applyRelaySettings();
    return placeChanged;
}

void TBassSimpleServer::applyRelaySettings() {
    auto wanted = m_settings.relay;
    // A relay without a host is treated the same as no relay.
    if (wanted && wanted->host.empty())
        wanted.reset();
    if (wanted && m_relaySettings)
        wanted->bitrateKbps = m_relaySettings->bitrateKbps;  // a new bit rate alone never drops the relay
    if (wanted == m_relaySettings)
        return;
    m_relay->stop();
    m_relaySettings.reset();
    // A changed relay is restarted with the bit rate of the current command line.
    startRelay(bitrateOfCommandLine(m_settings.BitRateLame));
}

void TBassSimpleServer::startRelay(int bitrateKbps) {
    auto settings = m_settings.relay;
    if (!settings || settings->host.empty())
        return;
    settings->bitrateKbps = bitrateKbps;
    m_relaySettings = settings;
    // The port and the mount are joined as given, e.g. host, ':', port, then the mount text
    // unchanged.
    m_relayPlace = QString::fromStdString(settings->host) + u':' + QString::number(settings->port) +
                   QString::fromStdString(settings->mount);
    m_relay->start(*settings);
}

void TBassSimpleServer::setStationStatus(const engine::StreamServer::StationStatus& status) {
    m_server->setStationStatus(status);
}

void TBassSimpleServer::setListenerPage(std::optional<engine::StreamServer::WebPage> page) {
    m_server->setListenerPage(std::move(page));
}

void TBassSimpleServer::setWebControl(engine::StreamServer::WebControl control) {
    m_server->setWebControl(std::move(control));
}

void TBassSimpleServer::AttachPlayer(TBassSimple* player) {
    if (!Active())
        return;
    if (player->Status() == PlayerStatus::Playing) {
        // A player that is not playing leaves the tone feeding the encoder; OnUpdate is emitted
        // either way.
        m_library.engine().setEncoderSource(player->Stream());
        m_silent->Stop();
    }
    Q_EMIT OnUpdate();
}

void TBassSimpleServer::AttachSilence(TBassSimple*) {
    if (!Active())
        return;
    // The tone only keeps the stream alive between tracks: one that will not play is no reason to stop it.
    (void)m_silent->Play();
    m_library.engine().setEncoderSource(m_silent->stream());
    Q_EMIT OnUpdate();
}
