#pragma once

#include <QObject>

class AutoFill;
class PlayHistory;
class StationController;

// What plays next. The station controller says when it is about to advance and what went to air; the sources
// are then asked in order, each adding what it has after the entries already queued: the operator's list (the
// entries already there), then auto-fill. A timed schedule goes before the operator's list and a fallback source
// after auto-fill. Every airing is written to the play history with what put it there. GUI thread.
class AirSequence : public QObject {
    Q_OBJECT
public:
    AirSequence(StationController& station, PlayHistory& history, AutoFill& autoFill, QObject* parent = nullptr);

private:
    void prepareNext();

    AutoFill& m_autoFill;
};
