#include "audio/bass_simple_server.h"

#include "audio/audio_library.h"
#include "audio/bass_simple.h"
#include "audio/engine/encoder_process.h"
#include "audio/engine/engine.h"
#include "audio/engine/sine_source.h"
#include "audio/engine/stream_server.h"
#include "audio/stream_server_defaults.h"
#include "services/gui_post.h"
#include "services/prompt.h"

using namespace Qt::StringLiterals;

namespace {

// The relay's events as the log tells them.
QString relayText(const engine::IcecastRelay::Event& event, const QString& place) {
    using K = engine::IcecastRelay::Event::Kind;
    const QString text = QString::fromStdString(event.text);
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
    return text;
}

}  // namespace

TBassSimpleUserStream::TBassSimpleUserStream(AudioLibrary& library, Prompt& prompt)
    : m_library(library), m_prompt(prompt), m_tone(std::make_shared<engine::ToneSettings>()) {
    m_library.InitAudioLibrary();
}

TBassSimpleUserStream::~TBassSimpleUserStream() {
    FreeStream();
}

void TBassSimpleUserStream::setFrequencyHz(int hz) {
    FRHz = hz;
    m_tone->frequencyHz = hz;
}

void TBassSimpleUserStream::setAmplitude(int amplitude) {
    FAmp = amplitude;
    m_tone->amplitude = amplitude;
}

void TBassSimpleUserStream::setVolume(int volume) {
    Rvolume = static_cast<quint8>(std::clamp(volume, 0, 100));
    if (Loaded)
        m_library.engine().setVolume(stream, Rvolume / 100.0f);
}

void TBassSimpleUserStream::LoadStream() {
    Loaded = false;
    FreeStream();
    m_tone->frequencyHz = FRHz;
    m_tone->amplitude = FAmp;
    stream = m_library.engine().openSource(std::make_unique<engine::SineSource>(m_tone), nullptr);
    if (!stream) {
        m_prompt.message(u"Error"_s, u"TBassSimpleUserStream: Could not create user stream"_s, Prompt::Icon::Warning);
        return;
    }
    Loaded = true;
    setVolume(Rvolume);
    Played = false;
}

void TBassSimpleUserStream::Play() {
    if (!Loaded || Played)
        return;
    engine::ErrorCode error{};
    if (!m_library.engine().play(stream, !Paused, &error)) {
        m_library.setLastError(error);
        m_prompt.message(u"Error Play"_s,
                         u"Не удалось запустить воспроизведение\r\n\r\n"_s + m_library.AudioErrorName(),
                         Prompt::Icon::Warning);
        return;
    }
    Played = true;
    Paused = false;
}

void TBassSimpleUserStream::Pause() {
    if (!Loaded)
        return;
    if (Paused) {
        Play();
        return;
    }
    m_library.engine().pause(stream);
    Paused = true;
    Played = false;
}

void TBassSimpleUserStream::Stop() {
    if (!Loaded)
        return;
    m_library.engine().stop(stream);
    Played = false;
    Paused = false;
}

void TBassSimpleUserStream::FreeStream() {
    Loaded = Played = Paused = false;
    if (stream)
        m_library.engine().free(stream);
    stream = 0;
}

PlayerStatus TBassSimpleUserStream::Status() const {
    return playerStatus(Loaded, Paused, Played);
}

int bitrateOfCommandLine(const QString& commandLine) {
    const QStringList args = commandLine.split(u' ', Qt::SkipEmptyParts);
    const qsizetype at = args.indexOf(u"-b"_s);
    bool ok = false;
    const int kbps = at >= 0 && at + 1 < args.size() ? args[at + 1].toInt(&ok) : 0;
    return ok && kbps > 0 ? kbps : 128;
}

TBassSimpleServer::TBassSimpleServer(AudioLibrary& library, Prompt& prompt, QObject* parent)
    : QObject(parent),
      SilentStream(std::make_unique<TBassSimpleUserStream>(library, prompt)),
      IPADDR(QString::fromLatin1(kDefaultServerAddress)),
      Port(QString::fromLatin1(kDefaultServerPort)),
      m_library(library),
      m_prompt(prompt) {
    m_restartTimer.setSingleShot(true);
    connect(&m_restartTimer, &QTimer::timeout, this, &TBassSimpleServer::restartEncoder);
    SilentStream->setVolume(0);
    // The encoder reads 16-bit samples: channels are made that way from here on.
    m_library.StreamFlags = 0;
    m_server = std::make_unique<engine::StreamServer>([this](const engine::StreamServer::Event& event) {
        postToGui(this, [this, event] {
            const QString client = QString::fromStdString(event.client);
            if (event.kind == engine::StreamServer::Event::Kind::AcceptFailed) {
                Q_EMIT acceptFailed(client);
                return;
            }
            if (event.kind == engine::StreamServer::Event::Kind::Connected)
                IPClients << client;
            else if (event.kind == engine::StreamServer::Event::Kind::Departed)
                IPClients.removeOne(client);
            raiseUpdate();
        });
    });
    m_relay = std::make_unique<engine::IcecastRelay>([this](const engine::IcecastRelay::Event& event) {
        postToGui(this, [this, event] {
            using K = engine::IcecastRelay::Event::Kind;
            const bool error = event.kind == K::Refused || event.kind == K::Failed || event.kind == K::Dropped;
            Q_EMIT relayLog(relayText(event, m_relayPlace), error);
        });
    });
}


TBassSimpleServer::~TBassSimpleServer() {
    OnUpdate = nullptr;
    // The player may outlive the server: its events must not reach it any more.
    if (bassObj) {
        bassObj->OnServerPlay = nullptr;
        bassObj->OnServerStop = nullptr;
    }
    Stop();
}

void TBassSimpleServer::raiseUpdate() {
    if (OnUpdate)
        OnUpdate(this);
}

void TBassSimpleServer::fail(const QString& text) {
    Stop();
    m_prompt.message(u"Error"_s, text, Prompt::Icon::Warning);
}

void TBassSimpleServer::Start(TBassSimple* player) {
    Stop();
    if (player) {
        if (bassObj) {
            bassObj->OnServerPlay = nullptr;
            bassObj->OnServerStop = nullptr;
        }
        bassObj = player;
        player->OnServerPlay = [this](TBassSimple* p) { AttachPlayer(p); };
        player->OnServerStop = [this](TBassSimple* p) { AttachSilence(p); };
    }
    if (!bassObj)
        return;
    if (m_library.StreamFlags != 0) {
        fail(u"TBassSimpleServer cannot init with 32bit streams (BassSimpleFX)\r\nSet b_32bitfloat to FALSE"_s);
        return;
    }
    SilentStream->LoadStream();
    SilentStream->Play();

    m_library.engine().setEncoderSource(SilentStream->stream);
    if (!startEncoder()) {
        m_library.setLastError(engine::ErrorCode::Create);
        fail(u"TBassSimpleServer.Start: cannot init RecStream\r\n"_s + m_library.AudioErrorName());
        return;
    }
    m_restartDelayMs = kFirstRestartDelayMs;

    bool portIsNumber = false;
    const int port = Port.trimmed().toInt(&portIsNumber);
    engine::StreamServer::Settings settings;
    settings.address = IPADDR.trimmed().toStdString();
    settings.port = static_cast<uint16_t>(portIsNumber && port > 0 && port < 65536 ? port : 0);
    settings.burstBytes = static_cast<size_t>(std::max(BufferSize, 0));
    settings.maxClients = MaxUserCount;
    settings.bitrateKbps = bitrateOfCommandLine(BitRateLame);
    ServerPortReal = m_server->start(settings);
    if (ServerPortReal == 0 || !portIsNumber || static_cast<int>(ServerPortReal) != port) {
        m_library.setLastError(engine::ErrorCode::Init);
        fail(u"TBassSimpleServer.Start: cannot init ServerStream\r\n"_s + m_library.AudioErrorName());
        return;
    }
    FStarted = true;
    startRelay(settings.bitrateKbps);
    if (bassObj->Status() == PlayerStatus::Playing)
        AttachPlayer(bassObj);
    else
        AttachSilence(bassObj);
}

bool TBassSimpleServer::startEncoder() {
    engine::StreamServer* server = m_server.get();
    engine::IcecastRelay* relay = m_relay.get();
    const quint64 generation = ++m_encoderGeneration;
    m_encoder = engine::EncoderProcess::start(
        BitRateLame.toStdString(),
        [server, relay](const uint8_t* bytes, size_t count) {
            server->push(bytes, count);
            relay->push(bytes, count);
        },
        [this, generation] { postToGui(this, [this, generation] { encoderExited(generation); }); });
    // An encoder that cannot take its command line (a wrong option, a missing library) ends at once.
    if (!m_encoder || m_encoder->endsWithin(kStartCheckMs)) {
        m_encoder.reset();
        return false;
    }
    RecStream = 1;
    m_encoderStarted.start();
    engine::EncoderProcess* encoder = m_encoder.get();
    m_library.engine().setEncoderFeed(
        [encoder](const int16_t* samples, int frames) { return encoder->write(samples, frames); });
    return true;
}

void TBassSimpleServer::encoderExited(quint64 generation) {
    if (!FStarted || generation != m_encoderGeneration)
        return;
    // The stream must not go quiet for good: the listener server stays up at its address while the encoder is
    // started again, after a pause that grows while it keeps failing.
    m_library.engine().setEncoderFeed(nullptr);
    m_encoder.reset();
    RecStream = 0;
    if (m_encoderStarted.isValid() && m_encoderStarted.elapsed() > kStableRunMs)
        m_restartDelayMs = kFirstRestartDelayMs;
    Q_EMIT encoderDied(m_restartDelayMs / 1000);
    m_restartTimer.start(m_restartDelayMs);
    m_restartDelayMs = std::min(m_restartDelayMs * 2, kLastRestartDelayMs);
}

void TBassSimpleServer::restartEncoder() {
    if (!FStarted || m_encoder)
        return;
    if (startEncoder())
        Q_EMIT encoderRestarted();
    else
        encoderExited(m_encoderGeneration);
}

bool TBassSimpleServer::encoderRunning() const {
    return m_encoder && m_encoder->alive();
}

void TBassSimpleServer::Stop() {
    FStarted = false;
    m_restartTimer.stop();
    m_library.engine().setEncoderFeed(nullptr);
    m_library.engine().setEncoderSource(0);
    m_encoder.reset();
    m_relay->stop();
    m_server->stop();
    SilentStream->FreeStream();
    RecStream = 0;
    ServerPortReal = 0;
    IPClients.clear();
    raiseUpdate();
}

bool TBassSimpleServer::Active() const {
    return FStarted;
}

void TBassSimpleServer::Kick(const QString& clientIp) {
    if (!Active())
        return;
    m_server->kick(clientIp.toStdString());
    IPClients.removeOne(clientIp);
    raiseUpdate();
}

void TBassSimpleServer::KickAll() {
    if (!Active())
        return;
    m_server->kick(std::string());
    IPClients.clear();
    raiseUpdate();
}

void TBassSimpleServer::setStreamTitle(const QString& title) {
    m_server->setTitle(title.toStdString());
    m_relay->setTitle(title.toStdString());
}

void TBassSimpleServer::startRelay(int bitrateKbps) {
    auto settings = relaySettings ? relaySettings() : std::nullopt;
    if (!settings || settings->host.empty())
        return;
    settings->bitrateKbps = bitrateKbps;
    m_relayPlace = QString::fromStdString(settings->host) + u':' + QString::number(settings->port) +
                   QString::fromStdString(settings->mount);
    m_relay->start(*settings);
}

void TBassSimpleServer::setStationStatus(const engine::StreamServer::StationStatus& status) {
    m_server->setStationStatus(status);
}

void TBassSimpleServer::AttachPlayer(TBassSimple* player) {
    if (!Active())
        return;
    if (player->Status() == PlayerStatus::Playing) {
        m_library.engine().setEncoderSource(player->Stream);
        SilentStream->Stop();
    }
    raiseUpdate();
}

void TBassSimpleServer::AttachSilence(TBassSimple*) {
    if (!Active())
        return;
    SilentStream->Play();
    m_library.engine().setEncoderSource(SilentStream->stream);
    raiseUpdate();
}
