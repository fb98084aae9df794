#pragma once

#include <QObject>

class OnAirList;
class TBassSimple;
class TBassSimpleServer;
struct StationVars;

// Hands the listener server what "/status.json" tells of the station: the entry on air and the next one, the
// position, the peak and the time on air. publish() runs once a second and at each change of the entry on air.
// GUI thread.
class StreamStatusFeed : public QObject {
    Q_OBJECT
public:
    StreamStatusFeed(OnAirList& list, TBassSimple& player, TBassSimpleServer& server, StationVars& vars,
                     QObject* parent = nullptr);

    void publish();

private:
    OnAirList& m_list;
    TBassSimple& m_player;
    TBassSimpleServer& m_server;
    StationVars& m_vars;
};
