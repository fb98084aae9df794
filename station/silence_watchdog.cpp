/*
 * Runs the dead-air watch. Each timer tick reads the limits and the level, remembers when a quiet
 * stretch began, and emits silence once it has lasted the set seconds.
 */
#include "station/silence_watchdog.h"

#include <QElapsedTimer>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

SilenceWatchdog::SilenceWatchdog(Level level, LimitsSource limits, Clock clock, QObject* parent)
    : QObject(parent), m_level(std::move(level)), m_limits(std::move(limits)), m_clock(std::move(clock)) {
    // Without an injected clock, a steady elapsed timer is used; the lambda shares it, so it lives
    // as long as the clock.
    if (!m_clock) {
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        m_clock = [started] { return started->elapsed(); };
    }
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &SilenceWatchdog::check);
}

void SilenceWatchdog::check() {
    const Limits limits = m_limits();
    const std::optional<double> level = limits.enabled ? m_level() : std::nullopt;
    // No level, a switched-off watch, or a level at or above the threshold ends any quiet stretch.
    if (!level || *level >= limits.thresholdDb) {
        m_quietSince.reset();
        return;
    }
    const qint64 now = m_clock();
    // The first quiet check only starts the count: with 15 seconds, the signal comes on the first
    // quiet check at least 15000 ms later.
    if (!m_quietSince) {
        m_quietSince = now;
        return;
    }
    if (now - *m_quietSince < static_cast<qint64>(limits.seconds) * 1000)
        return;
    // Cleared before the signal, so the next one needs a whole new quiet stretch.
    m_quietSince.reset();
    Q_EMIT silence(limits.seconds);
}

double levelToDb(unsigned level) {
    if (level == 0)
        return -std::numeric_limits<double>::infinity();
    // 32768 is full scale and gives 0 dB; 16384 gives about −6 dB.
    return 20 * std::log10(level / 32768.0);
}
