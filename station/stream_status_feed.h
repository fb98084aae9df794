#pragma once

#include <QObject>

#include <functional>
#include <vector>

#include "station/recent_plays.h"

class OnAirList;
class TBassSimple;
class TBassSimpleServer;
struct StationVars;

// Hands the listener server what "/status.json" tells of the station: the entry on air and the next one, the
// position, the peak, the time on air and the tracks last on air. publish() runs once a second and at each change of
// the entry on air. GUI thread.
class StreamStatusFeed : public QObject {
    Q_OBJECT
public:
    StreamStatusFeed(OnAirList& list, TBassSimple& player, TBassSimpleServer& server, StationVars& vars,
                     QObject* parent = nullptr);

    // Where the tracks last on air come from: the newest `count`, newest first.
    using RecentSource = std::function<std::vector<RecentPlay>(int count)>;
    void setRecentSource(RecentSource source) { m_recent = std::move(source); }

    void publish();

private:
    OnAirList& m_list;
    TBassSimple& m_player;
    TBassSimpleServer& m_server;
    StationVars& m_vars;
    RecentSource m_recent;
};
