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

BroadcastStatus::BroadcastStatus(StationVars& vars, TBassSimple& player, TBassSimpleServer& server, Clock clock,
                                 QObject* parent)
    : QObject(parent), m_vars(vars), m_player(player), m_server(server), m_clock(clock ? std::move(clock) : [] {
          return std::chrono::steady_clock::now();
      }) {
    connect(&server, &TBassSimpleServer::activeChanged, this, &BroadcastStatus::serverActive);
    if (server.Active())
        m_onAirSince = m_clock();
}

void BroadcastStatus::serverActive(bool active) {
    if (active) {
        m_earlier = std::chrono::seconds(m_vars.BroadcastSeconds);
        m_onAirSince = m_clock();
    } else if (m_onAirSince) {
        m_vars.BroadcastSeconds = onAirSeconds();
        m_onAirSince.reset();
    }
}

int BroadcastStatus::onAirSeconds() const {
    const auto onAir = m_earlier + (m_onAirSince ? m_clock() - *m_onAirSince : std::chrono::steady_clock::duration{});
    return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(onAir).count());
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
    m_vars.PositionDisplayMode = (m_vars.PositionDisplayMode + 1) % 4;
    showPosition();
}
