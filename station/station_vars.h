#pragma once

#include <QString>

// The station-wide variables: one instance, owned by the application and read or changed on the GUI thread by
// the parts that own each field. The file on air is the on-air list's current entry; no copy of it is kept here.
struct StationVars {
    QString StationURL;           // "http://" address ":" port of the running stream; empty while it is off
    int PeakListeners = 0;        // most listeners seen since start
    int BroadcastSeconds = 0;     // seconds the stream server has been active
    int PositionDisplayMode = 0;  // 0 to 3: which position text the now-playing panel shows
    QString BalloonTag;           // what a click on the tray balloon does
};
