/*
 * Builds the station status that the listener server serves, and hands it over in one
 * setStationStatus call. publish() gathers several things: whether the server is active, the
 * list's current entry and the entry after it, the player's position and length, recent plays from
 * an optional source, and the peak and air time from the shared station variables. The constructor
 * ties publish() to every change of the list's current index.
 */
#include "station/stream_status_feed.h"

#include "audio/bass_simple.h"
#include "audio/bass_simple_server.h"
#include "audio/engine/stream_server.h"
#include "station/on_air_list.h"
#include "station/playlist_entry.h"
#include "station/station_vars.h"

StreamStatusFeed::StreamStatusFeed(OnAirList& list, TBassSimple& player, TBassSimpleServer& server, StationVars& vars,
                                   QObject* parent)
    : QObject(parent), m_list(list), m_player(player), m_server(server), m_vars(vars) {
    connect(&m_list, &OnAirList::currentIndexChanged, this, &StreamStatusFeed::publish);
}

void StreamStatusFeed::publish() {
    engine::StreamServer::StationStatus status;
    status.onAir = m_server.Active();
    const auto& entries = m_list.entries();
    const int current = m_list.currentIndex();
    // Entry details are filled only while the server is active and the index points inside the
    // list. Otherwise those fields keep their defaults and only the fields below are set.
    if (status.onAir && current >= 0 && current < static_cast<int>(entries.size())) {
        const PlaylistEntry& entry = entries[static_cast<size_t>(current)];
        const AirNames names = airNames(entry);
        status.artist = names.artist.toStdString();
        status.title = names.title.toStdString();
        status.positionSeconds = m_player.SecondsPosition();
        status.lengthSeconds = m_player.SecondsLength();
        // The list plays round: after the last entry comes the first.
        const PlaylistEntry& next = entries[static_cast<size_t>(current + 1) % entries.size()];
        const AirNames nextNames = airNames(next);
        status.nextArtist = nextNames.artist.toStdString();
        status.nextTitle = nextNames.title.toStdString();
    }
    // With no recent source set, the recent list stays empty. Each play's start becomes ISO text
    // that keeps its own offset from UTC.
    if (m_recent)
        for (const RecentPlay& play : m_recent(kRecentPlaysShown))
            status.recent.push_back(
                {play.artist.toStdString(), play.title.toStdString(),
                 play.start.toOffsetFromUtc(play.start.offsetFromUtc()).toString(Qt::ISODate).toStdString()});
    status.peakListeners = m_vars.PeakListeners;
    // Air time is reported as 0 whenever the server is off, whatever BroadcastSeconds holds.
    status.onAirSeconds = status.onAir ? m_vars.BroadcastSeconds : 0;
    m_server.setStationStatus(status);
}
