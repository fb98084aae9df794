/*
 * Serves a remote control of the station: builds a view of a window of the on-air list around the
 * current entry, searches the library by artist and title, and carries out the operator's actions
 * through the station controller, the on-air list, the playlist commands and the listener monitor.
 * Each action returns a short confirmation for the remote, or an empty string when nothing was
 * done.
 */
#include "station/station_remote.h"

#include <algorithm>
#include <set>

#include "audio/bass_simple.h"
#include "audio/bass_simple_server.h"
#include "library/filter_condition.h"
#include "library/library_table.h"
#include "station/listener_monitor.h"
#include "station/on_air_list.h"
#include "station/playlist_commands.h"
#include "station/playlist_entry.h"
#include "station/station_controller.h"

using namespace Qt::StringLiterals;

RemoteStation::View StationRemote::view() const {
    View view;
    view.onAir = m_parts.station.onAir();
    view.paused = view.onAir && m_parts.player.Status() == PlayerStatus::Paused;
    view.stopAfterTrack = m_parts.station.stopAfterTrack();
    const OnAirList& list = m_parts.list;
    const int current = list.currentIndex();
    const int first = std::max(0, current - kEntriesBefore);
    // With no current entry (index -1) the window starts at 0 and runs to kEntriesAfter; on an
    // empty list last is -1 and the loop adds nothing.
    const int last = std::min(list.count() - 1, std::max(current, 0) + kEntriesAfter);
    for (int i = first; i <= last; ++i)
        view.entries.push_back({i, list.at(i).file, airNames(list.at(i)).text(), i == current});
    view.listeners = m_parts.server.IPClients;
    return view;
}

std::vector<RemoteStation::Found> StationRemote::find(const QString& text) const {
    using F = FilterCondition;
    std::vector<Found> found;
    std::set<qint64> seen;
    for (const LibraryField field : {LibraryField::Artist, LibraryField::Title}) {
        const F condition = F::compare(field, F::Op::Contains, text);
        for (const TrackRecord& record : m_parts.library.findRecords(condition, kMostFound)) {
            // The set keeps a track matching both artist and title from showing twice, and the
            // size check caps the two searches together at kMostFound.
            if (static_cast<int>(found.size()) < kMostFound && seen.insert(record.ID).second)
                found.push_back({record.ID, airNames(entryFromRecord(record)).text()});
        }
    }
    return found;
}

QString StationRemote::next() {
    if (!m_parts.station.onAir())
        return {};
    m_parts.station.NextTrack(true);
    return u"следующий трек"_s;
}

QString StationRemote::pauseOrResume() {
    if (!m_parts.station.onAir())
        return {};
    m_parts.station.PauseStation();
    // The status is read after the toggle, so the text names the state just entered.
    return m_parts.player.Status() == PlayerStatus::Paused ? u"пауза"_s : u"эфир продолжен"_s;
}

QString StationRemote::stopAfterTrack() {
    const bool on = !m_parts.station.stopAfterTrack();
    m_parts.station.setStopAfterTrack(on);
    // setStopAfterTrack keeps the flag off while off air, so a mismatch means the request was
    // refused.
    if (on != m_parts.station.stopAfterTrack())
        return {};
    return on ? u"остановка после этого трека"_s : u"остановка после трека отменена"_s;
}

QString StationRemote::playNext(int index, const QString& file) {
    OnAirList& list = m_parts.list;
    // The page may be older than the list: only the entry it showed is moved.
    if (index < 0 || index >= list.count() || list.at(index).file != file || index == list.currentIndex())
        return {};
    list.setSelected(index);
    m_parts.playlist.moveAfterCurrent();
    return u"следующим будет "_s + file;
}

QString StationRemote::putNext(qint64 trackId) {
    const auto record = m_parts.library.record(trackId);
    if (!record)
        return {};
    const int count = m_parts.list.count();
    // When the current entry is the last one, before equals count and -1 is passed instead.
    const int before = m_parts.list.currentIndex() + 1;
    m_parts.playlist.dropLibraryRows({trackId}, before < count ? before : -1);
    // An unchanged count means the drop added no entry.
    if (m_parts.list.count() == count)
        return {};
    return u"в эфир следующим добавлен "_s + record->File;
}

QString StationRemote::kick(const QString& client) {
    if (!m_parts.server.IPClients.contains(client))
        return {};
    m_parts.listeners.kick(client);
    return u"отключён слушатель "_s + client;
}
