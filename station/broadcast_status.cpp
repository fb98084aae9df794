/*
 * Tracks how long the station has been on air and emits the position, broadcast-time and clock
 * texts for the window. The server's activeChanged signal drives serverActive(). On start it banks
 * the earlier total from BroadcastSeconds and restarts the timer. On stop it folds the elapsed
 * time back into BroadcastSeconds. tick() publishes everything once a second, but only while the
 * server is on.
 */
#include "station/broadcast_status.h"

#include <QTime>

#include <cmath>

#include "audio/bass_simple.h"
#include "audio/bass_simple_server.h"
#include "services/event_log.h"
#include "services/time_format.h"
#include "station/now_playing.h"
#include "station/playlist_entry.h"
#include "station/station_vars.h"

using namespace Qt::StringLiterals;

BroadcastStatus::BroadcastStatus(StationVars& vars, TBassSimple& player, TBassSimpleServer& server, QObject* parent)
    : QObject(parent), m_vars(vars), m_player(player), m_server(server) {
    connect(&server, &TBassSimpleServer::activeChanged, this, &BroadcastStatus::serverActive);
    // If the server is already on at construction, timing starts now with no earlier total.
    if (server.Active())
        m_sinceOnAir.start();
}

void BroadcastStatus::serverActive(bool active) {
    if (active) {
        // The earlier total is kept in milliseconds. Example: 90 s from a previous session resumes
        // the count from 90000 ms.
        m_earlierMs = 1000LL * m_vars.BroadcastSeconds;
        m_sinceOnAir.start();
    } else if (m_sinceOnAir.isValid()) {
        m_vars.BroadcastSeconds = onAirSeconds();
        m_sinceOnAir.invalidate();
    }
}

int BroadcastStatus::onAirSeconds() const {
    // Integer division truncates, so 1999 ms reads as 1 s.
    return static_cast<int>((m_earlierMs + (m_sinceOnAir.isValid() ? m_sinceOnAir.elapsed() : 0)) / 1000);
}

void BroadcastStatus::showPosition() {
    const double seconds = m_player.SecondsPosition();
    Q_EMIT positionChanged(PositionText(m_vars.PositionDisplayMode, seconds, m_player.SecondsLength()),
                           static_cast<int>(std::lround(seconds)));
}

void BroadcastStatus::tick() {
    Q_EMIT seekPreviewAllowed(m_server.Active());
    if (!m_server.Active())
        return;
    showPosition();
    m_vars.BroadcastSeconds = onAirSeconds();
    Q_EMIT broadcastTimeChanged(u"Продолжительность вещания: "_s + FormatSeconds(m_vars.BroadcastSeconds));
    Q_EMIT clockChanged(EventLog::clockText(QTime::currentTime()));
}

void BroadcastStatus::cyclePositionMode() {
    // The form steps 0, 1, 2, 3 and then wraps back to 0.
    m_vars.PositionDisplayMode = (m_vars.PositionDisplayMode + 1) % 4;
    showPosition();
}
