#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

#include "audio/engine/engine.h"

class ListenOutput;

// The listening player: one local file or web address at a time, played on the listening output (never on the
// station's engine). Setting the address opens it and plays as soon as sound is decoded ahead. A web address is
// opened on a thread of its own, so the window never waits for the network; until a second of sound has arrived
// the player is buffering, with the share arrived in per cent, and it goes back to buffering when the sound runs
// dry. GUI thread.
class MediaPlayer : public QObject {
    Q_OBJECT
public:
    // The numbers are those of the media-player control the station was first written with.
    enum class State {
        Undefined = 0,
        Stopped = 1,
        Paused = 2,
        Playing = 3,
        Buffering = 6,
    };

    explicit MediaPlayer(ListenOutput& output, QObject* parent = nullptr);
    ~MediaPlayer() override;

    void setURL(const QString& url);
    void play();
    void pause();
    void stop();
    // Stops and lets go of the sound; the address stays.
    void close();

    State playState() const { return m_state; }
    int bufferingProgress() const { return m_progress; }
    double currentPosition() const;
    void setCurrentPosition(double seconds);
    double duration() const;
    // "03:25"; empty for a live stream.
    QString durationString() const;
    // The file's name without its folder and extension, or the address.
    QString name() const;
    int volume() const { return m_volume; }
    void setVolume(int volume);

private:
    struct Relay;
    engine::Engine::NoticeHandler notices() const;
    void release();
    void opened(uint64_t ticket);
    void onNotice(engine::ChannelId id, engine::Notice notice);
    void watchBuffer();

    ListenOutput& m_output;
    QString m_url;
    State m_state = State::Undefined;
    int m_progress = 0;
    int m_volume = 100;
    engine::ChannelId m_channel = 0;
    bool m_live = false;
    std::shared_ptr<Relay> m_relay;
    std::shared_ptr<std::atomic<bool>> m_abortOpen;
    std::thread m_opener;
    uint64_t m_ticket = 0;
    QTimer m_bufferWatch;
};
