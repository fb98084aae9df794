#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <QList>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "audio/audio_result.h"
#include "audio/engine/air_recorder.h"
#include "audio/engine/channel.h"
#include "audio/engine/encoder_reaper.h"
#include "audio/engine/icecast_relay.h"
#include "audio/engine/stream_server.h"
#include "audio/player_status.h"
#include "audio/stream_server_defaults.h"

class AudioLibrary;
class TBassSimple;

namespace engine {
class EncoderProcess;
struct ToneSettings;
}  // namespace engine

// The generated quiet channel the encoder listens to between tracks and during pauses: a tone of 250 Hz at
// amplitude 200 (of 32767). Its volume acts on the local output only. GUI thread.
class TBassSimpleUserStream {
public:
    explicit TBassSimpleUserStream(AudioLibrary& library);
    ~TBassSimpleUserStream();
    TBassSimpleUserStream(const TBassSimpleUserStream&) = delete;
    TBassSimpleUserStream& operator=(const TBassSimpleUserStream&) = delete;

    quint8 Volume() const { return m_volume; }
    void setVolume(int volume);

    AudioResult LoadStream();
    AudioResult Play();
    // Pauses, or resumes a paused channel.
    AudioResult Pause();
    void Stop();
    void FreeStream();
    PlayerStatus Status() const;
    // The engine's channel, 0 when none is loaded.
    engine::ChannelId stream() const { return m_stream; }

private:
    AudioLibrary& m_library;
    std::shared_ptr<engine::ToneSettings> m_tone;
    bool m_loaded = false;
    bool m_played = false;
    bool m_paused = false;
    quint8 m_volume = 100;
    engine::ChannelId m_stream = 0;
};

// The stream server: an external encoder fed with the station's sound, and the listener server that hands its
// MP3 to listeners. The encoder is never restarted between tracks: it listens to the player's channel while a
// track plays and to the quiet channel otherwise, so listeners stay connected. Listener comings and goings and
// the encoder's death reach the GUI thread in order; IPClients is only touched there. Comings and goings are
// gathered and applied a few times a second (listenersChanged, then one OnUpdate), so thousands of listeners
// arriving at once cost the GUI thread a little per listener, not a whole refresh each. Which channel the encoder
// hears is its owner's choice (AttachPlayer, AttachSilence). GUI thread.
class TBassSimpleServer : public QObject {
    Q_OBJECT
public:
    // One listener who came or went.
    struct ListenerChange {
        bool arrived = false;
        QString client;
    };
    // How often at most gathered listener events are applied.
    static constexpr int kListenerEventsIntervalMs = 200;

    // What a start serves: the address as the settings give it (text) and the port, the encoder's command line,
    // the listener limit and the bytes of stream a new listener gets at once.
    struct Settings {
        QString IPADDR = QString::fromLatin1(kDefaultServerAddress);
        int Port = 0;  // 0 until the station's options name one: a start fails then
        QString BitRateLame = QStringLiteral("lame -r -s 44100 -b 128 -");
        int MaxUserCount = 15;
        int BufferSize = 32000;
        // Names the stream to listeners ("icy-name"), in "/status.json" and in the listen links.
        QString StationName = QStringLiteral("Marvolin");
        // The Icecast mount the stream also goes to while the station is on air; none when unset or without host.
        std::optional<engine::IcecastRelay::Settings> relay;
    };

    explicit TBassSimpleServer(AudioLibrary& library, QObject* parent = nullptr);
    ~TBassSimpleServer() override;

    // The listeners, "address:port" each, in order of arrival. Public as the described field the listener
    // monitor and the tests read; only the server writes it.
    QStringList IPClients;  // NOLINT(misc-non-private-member-variables-in-classes)

    // Starts the encoder on the player's sound and the listener server; a failure stops both and says why. An
    // encoder that ends at once (it cannot take its command line) is found a moment later: startFailed.
    AudioResult Start(const Settings& settings, TBassSimple* player);
    void Stop();
    // Brings a running stream to new settings without dropping a listener: the name at once, a new command line
    // by starting only the encoder again, the relay when its settings changed. The address, the port and the
    // limits wait for the next start; returns whether the address or the port differ from those served.
    bool applyOnAir(const Settings& settings);
    // The settings of the last start; the defaults before the first.
    const Settings& settings() const { return m_settings; }
    // The port the listener server listens on; 0 while it is stopped.
    quint32 ServerPortReal() const { return m_serverPort; }
    // The player whose sound the stream carries, once a start has named one.
    TBassSimple* player() const { return m_player; }
    TBassSimpleUserStream& silentStream() { return *m_silent; }
    // Whether the stream is on. An encoder that dies meanwhile is started again (encoderDied, encoderRestarted);
    // the listener server keeps its address and listeners all the while.
    bool Active() const;
    bool encoderRunning() const;
    void Kick(const QString& clientIp);
    void KickAll();
    // The title in the stream's metadata blocks ("artist - title").
    void setStreamTitle(const QString& title);
    // The recording of the air, fed with the encoder's output while it records.
    engine::AirRecorder& airRecorder() { return m_airRecorder; }
    // What "/status.json" tells of the station.
    void setStationStatus(const engine::StreamServer::StationStatus& status);
    // The listener page and the remote control beside the stream (see engine::StreamServer).
    void setListenerPage(std::optional<engine::StreamServer::WebPage> page);
    void setWebControl(engine::StreamServer::WebControl control);

    void AttachPlayer(TBassSimple* player);
    void AttachSilence(TBassSimple* player);

Q_SIGNALS:
    // The listener list or the encoder's source changed, or the stream started or stopped.
    void OnUpdate();
    // Listeners who came and went since the last time, in order, as IPClients now shows them; `mostAtOnce` is
    // the most listeners there were at any moment between. OnUpdate follows.
    void listenersChanged(const QList<TBassSimpleServer::ListenerChange>& changes, int mostAtOnce);
    // The stream went on or off air (Start succeeded, Stop).
    void activeChanged(bool active);
    // The encoder of a start that had succeeded ended within its first moment: the stream is stopped again.
    void startFailed(const AudioResult& failure);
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
    static constexpr int kFinishMs = 1000;  // for an encoder replaced on air to write out its last frame
    static constexpr int kFirstRestartDelayMs = 1000;
    static constexpr int kLastRestartDelayMs = 30000;
    static constexpr qint64 kStableRunMs = 60000;  // a run this long starts the pauses afresh

    AudioResult fail(const QString& text);
    QString encoderFailureText() const;
    bool startEncoder();
    void retireEncoder();
    void encoderSettled();
    void encoderExited(quint64 generation);
    void restartEncoder();
    void startRelay(int bitrateKbps);
    void applyRelaySettings();
    // Server thread: keeps an event for the GUI thread.
    void keepEvent(const engine::StreamServer::Event& event);
    void scheduleEvents();
    void applyEvents();

    AudioLibrary& m_library;
    std::mutex m_eventsMutex;
    std::vector<engine::StreamServer::Event> m_events;  // server thread to GUI thread, under m_eventsMutex
    bool m_eventsPosted = false;                        // under m_eventsMutex: an apply is on its way
    QTimer m_eventsTimer;
    QElapsedTimer m_sinceEvents;  // since events were last applied
    quint64 m_liveRun = 0;        // the listener server's run whose events count; 0 while stopped
    std::unique_ptr<TBassSimpleUserStream> m_silent;
    TBassSimple* m_player = nullptr;
    bool m_started = false;
    Settings m_settings;
    quint32 m_serverPort = 0;
    std::unique_ptr<engine::StreamServer> m_server;
    std::unique_ptr<engine::EncoderProcess> m_encoder;
    quint64 m_encoderGeneration = 0;  // notices of an encoder already replaced are dropped
    QElapsedTimer m_encoderStarted;
    QTimer m_startCheck;        // an encoder that lives this long took its command line
    bool m_restarting = false;  // the encoder being checked replaces one that died
    QTimer m_restartTimer;
    int m_restartDelayMs = kFirstRestartDelayMs;
    std::unique_ptr<engine::IcecastRelay> m_relay;
    QString m_relayPlace;                                           // "host:port/mount", for the log
    std::optional<engine::IcecastRelay::Settings> m_relaySettings;  // what the relay was started with
    engine::AirRecorder m_airRecorder;
    // Last: it ends before the servers that the encoders it ends may still be writing to.
    engine::EncoderReaper m_reaper;
};

// The bit rate a lame command line asks for with -b, or 128.
int bitrateOfCommandLine(const QString& commandLine);
