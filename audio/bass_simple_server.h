#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include "audio/engine/channel.h"
#include "audio/player_status.h"
#include "audio/engine/icecast_relay.h"
#include "audio/engine/stream_server.h"

class AudioLibrary;
class Prompt;
class TBassSimple;

namespace engine {
class EncoderProcess;
struct ToneSettings;
}  // namespace engine

// The generated quiet channel the encoder listens to between tracks and during pauses: a tone of FRHz hertz and
// amplitude FAmp (of 32767). Its volume acts on the local output only. GUI thread.
class TBassSimpleUserStream {
public:
    TBassSimpleUserStream(AudioLibrary& library, Prompt& prompt);
    ~TBassSimpleUserStream();

    bool Loaded = false;
    bool Played = false;
    bool Paused = false;
    int FAmp = 200;
    int FRHz = 250;
    quint8 Rvolume = 100;
    engine::ChannelId stream = 0;

    void setFrequencyHz(int hz);
    void setAmplitude(int amplitude);
    void setVolume(int volume);

    void LoadStream();
    void Play();
    void Pause();
    void Stop();
    void FreeStream();
    PlayerStatus Status() const;

private:
    AudioLibrary& m_library;
    Prompt& m_prompt;
    std::shared_ptr<engine::ToneSettings> m_tone;
};

// The stream server: an external encoder fed with the station's sound, and the listener server that hands its
// MP3 to listeners. The encoder is never restarted between tracks: it listens to the player's channel while a
// track plays and to the quiet channel otherwise, so listeners stay connected. Listener comings and goings and
// the encoder's death reach OnUpdate on the GUI thread, in order; IPClients is only touched there. GUI thread.
class TBassSimpleServer : public QObject {
    Q_OBJECT
public:
    using Event = std::function<void(TBassSimpleServer* sender)>;

    TBassSimpleServer(AudioLibrary& library, Prompt& prompt, QObject* parent = nullptr);
    ~TBassSimpleServer() override;

    bool FStarted = false;
    std::unique_ptr<TBassSimpleUserStream> SilentStream;
    int BufferSize = 32000;
    quint32 RecStream = 0;  // non-zero while the encoder runs
    quint32 ServerPortReal = 0;
    TBassSimple* bassObj = nullptr;
    QStringList IPClients;
    QString IPADDR;
    QString Port;
    QString BitRateLame = QStringLiteral("lame -r -s 44100 -b 128 -");
    int MaxUserCount = 15;
    Event OnUpdate;
    // The Icecast mount the stream also goes to while the station is on air, asked at each start; none when
    // empty or unset.
    std::function<std::optional<engine::IcecastRelay::Settings>()> relaySettings;

    void Start(TBassSimple* player);
    void Stop();
    // Whether the stream is on. An encoder that dies meanwhile is started again (encoderDied, encoderRestarted);
    // the listener server keeps its address and listeners all the while.
    bool Active() const;
    bool encoderRunning() const;
    void Kick(const QString& clientIp);
    void KickAll();
    // The title in the stream's metadata blocks ("artist - title").
    void setStreamTitle(const QString& title);
    // What "/status.json" tells of the station.
    void setStationStatus(const engine::StreamServer::StationStatus& status);

    void AttachPlayer(TBassSimple* player);
    void AttachSilence(TBassSimple* player);

Q_SIGNALS:
    // The listener server could not take a connection (no free file descriptors…); it goes on trying. Once per
    // run of failures.
    void acceptFailed(const QString& cause);
    // The encoder ended while the stream was on; it is started again in `retrySeconds`.
    void encoderDied(int retrySeconds);
    void encoderRestarted();
    // What the relay to Icecast did, for the log; `error` for a refusal, a failure or a drop. Never the password.
    void relayLog(const QString& text, bool error);

private:
    static constexpr int kStartCheckMs = 250;
    static constexpr int kFirstRestartDelayMs = 1000;
    static constexpr int kLastRestartDelayMs = 30000;
    static constexpr qint64 kStableRunMs = 60000;  // a run this long starts the pauses afresh

    void raiseUpdate();
    void fail(const QString& text);
    bool startEncoder();
    void encoderExited(quint64 generation);
    void restartEncoder();
    void startRelay(int bitrateKbps);

    AudioLibrary& m_library;
    Prompt& m_prompt;
    std::unique_ptr<engine::StreamServer> m_server;
    std::unique_ptr<engine::EncoderProcess> m_encoder;
    quint64 m_encoderGeneration = 0;  // notices of an encoder already replaced are dropped
    QElapsedTimer m_encoderStarted;
    QTimer m_restartTimer;
    int m_restartDelayMs = kFirstRestartDelayMs;
    std::unique_ptr<engine::IcecastRelay> m_relay;
    QString m_relayPlace;  // "host:port/mount", for the log
};

// The bit rate a lame command line asks for with -b, or 128.
int bitrateOfCommandLine(const QString& commandLine);
