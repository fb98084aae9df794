/*
 * Drives the LED meters from a shared timer: start runs it only while the meters are seen, setSeen
 * stops it when hidden and restarts it when shown during playback or a pause, and tick stops it
 * once the player neither plays nor pauses.
 */
#include "vis/channel_meters.h"

#include <QTimer>

#include <cmath>

#include "vis/player_tap.h"

ChannelMeters::ChannelMeters(PlayerTap& player, QTimer& timer, QObject* parent)
    : QObject(parent), m_player(player), m_timer(timer) {
    connect(&m_timer, &QTimer::timeout, this, &ChannelMeters::tick);
}

void ChannelMeters::start() {
    if (m_seen)
        m_timer.start();
}

void ChannelMeters::setSeen(bool seen) {
    m_seen = seen;
    if (!seen)
        m_timer.stop();
    else if (const PlayerStatus status = m_player.Status();
             status == PlayerStatus::Playing || status == PlayerStatus::Paused)
        m_timer.start();
}

void ChannelMeters::tick() {
    if (const PlayerStatus status = m_player.Status();
        status != PlayerStatus::Playing && status != PlayerStatus::Paused) {
        // From here on nothing reads the levels until start or setSeen starts the timer again.
        m_timer.stop();
        Q_EMIT levels(0, 0);
        return;
    }
    const TBassLevel level = m_player.ChannelLevel(true);
    // Levels from 0 to 1 become whole percents: a level of 0.125 gives 12.5, which lrint rounds to
    // 12 under the default rounding mode.
    Q_EMIT levels(static_cast<int>(std::lrint(level.left * 100)), static_cast<int>(std::lrint(level.right * 100)));
}
