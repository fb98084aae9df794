#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

// Watches what the station sends for dead air. It is asked a few times a second for the level on air (peak dBFS,
// or nothing while there is nothing to watch: off air, paused, between tracks); a level that stays under the
// threshold for the set seconds raises `silence` once, and the watch starts afresh. The time comes from an
// injectable clock, so tests run minutes of air in an instant. GUI thread; it only reads level snapshots.
class SilenceWatchdog : public QObject {
    Q_OBJECT
public:
    using Level = std::function<std::optional<double>()>;
    using Clock = std::function<qint64()>;  // milliseconds, never going back
    struct Limits {
        bool enabled = true;
        double thresholdDb = -50;
        int seconds = 15;
    };
    using LimitsSource = std::function<Limits()>;

    static constexpr int kIntervalMs = 250;

    SilenceWatchdog(Level level, LimitsSource limits, Clock clock = {}, QObject* parent = nullptr);

    // Starts the periodic checks.
    void start() { m_timer.start(); }
    // One check (the timer's; tests call it with their own clock).
    void check();
    // What has been heard so far no longer counts (a new track began).
    void restart() { m_quietSince.reset(); }

Q_SIGNALS:
    void silence(int seconds);

private:
    Level m_level;
    LimitsSource m_limits;
    Clock m_clock;
    QTimer m_timer;
    std::optional<qint64> m_quietSince;
};

// The peak of a 16-bit level (0..32768) in dBFS; -inf for digital silence.
double levelToDb(unsigned level);
