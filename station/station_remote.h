#pragma once

#include "station/remote_station.h"

class LibraryTable;
class ListenerMonitor;
class OnAirList;
class PlaylistCommands;
class StationController;
class TBassSimple;
class TBassSimpleServer;

// The remote control's commands as the operator's own: the station's next track, pause and stop, the list's
// "play next", the library's insert and the listeners window's kick. GUI thread.
class StationRemote : public RemoteStation {
public:
    struct Parts {
        StationController& station;
        OnAirList& list;
        PlaylistCommands& playlist;
        LibraryTable& library;
        ListenerMonitor& listeners;
        TBassSimple& player;
        TBassSimpleServer& server;
    };
    // Entries shown before and after the one on air.
    static constexpr int kEntriesBefore = 3;
    static constexpr int kEntriesAfter = 15;
    static constexpr int kMostFound = 20;

    explicit StationRemote(const Parts& parts) : m_parts(parts) {}

    View view() const override;
    std::vector<Found> find(const QString& text) const override;
    QString next() override;
    QString pauseOrResume() override;
    QString stopAfterTrack() override;
    QString playNext(int index, const QString& file) override;
    QString putNext(qint64 trackId) override;
    QString kick(const QString& client) override;

private:
    Parts m_parts;
};
