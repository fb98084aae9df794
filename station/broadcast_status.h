#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class TBassSimple;
class TBassSimpleServer;
struct StationVars;

// What the window shows of the broadcast while the stream server is on: the track's position in the form the
// operator picked by clicking it, the time on air and the clock. tick() runs once a second. The time on air
// (BroadcastSeconds) is measured on a monotonic clock while the server is on, so ticks that come late or not at
// all while the thread is busy never slow it down. GUI thread.
class BroadcastStatus : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Without a clock, the steady clock.
    BroadcastStatus(StationVars& vars, TBassSimple& player, TBassSimpleServer& server, Clock clock = {},
                    QObject* parent = nullptr);

    // One second passed: while the stream is on, the position, "Продолжительность вещания" and the clock move on.
    void tick();
    // The next of the four position forms, shown at once.
    void cyclePositionMode();

Q_SIGNALS:
    void positionChanged(const QString& text, int seconds);
    void broadcastTimeChanged(const QString& text);
    void clockChanged(const QString& text);
    // The preview of a seek above the gauge shows only while the stream is on.
    void seekPreviewAllowed(bool allowed);

private:
    void showPosition();
    void serverActive(bool active);
    int onAirSeconds() const;

    StationVars& m_vars;
    TBassSimple& m_player;
    TBassSimpleServer& m_server;
    Clock m_clock;
    std::optional<std::chrono::steady_clock::time_point> m_onAirSince;  // while the server is on
    std::chrono::steady_clock::duration m_earlier{};                    // on air before the latest start
};
