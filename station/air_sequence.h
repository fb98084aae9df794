#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

#include "station/schedule_sources.h"

class AutoFill;
class EventLog;
class OnAirList;
class PlayHistory;
class Schedule;
class StationController;

// What plays next. The station controller says when it is about to advance and what went to air; the sources
// are then asked in order, each adding what it has after the entry on air: the schedule's entries that are due,
// the operator's list (the entries already there, which go on after the schedule's), then auto-fill. A fallback
// source goes after auto-fill. An entry with a hard start cuts the track on air at its time. Every airing is
// written to the play history with what put it there; every firing logs one line. GUI thread.
class AirSequence : public QObject {
    Q_OBJECT
public:
    // Milliseconds of a clock that never jumps (and stands still while the machine sleeps).
    using SteadyClock = std::function<qint64()>;

    struct Parts {
        StationController& station;
        OnAirList& list;
        PlayHistory& history;
        AutoFill& autoFill;
        Schedule& schedule;
        EventLog& log;
    };

    explicit AirSequence(const Parts& parts, SteadyClock steady = {}, QObject* parent = nullptr);

    // Looks at the clock: a jump is noticed, and a hard start that is due cuts the track on air. Runs on its own
    // timer while timed entries wait on air.
    void tick();

private:
    void prepareNext();
    void aired(const PlaylistEntry& entry, qint64 fileId);
    // Puts the schedule's due entries after the entry on air, in file order.
    void fireDue();
    void armTimer();
    // Removes the scheduled item that was on air before the entry now on air.
    void dropPlayed(const PlaylistEntry& played);

    Parts m_parts;
    SteadyClock m_steady;
    ScheduleSources m_sources;
    QTimer m_timer;
    std::optional<PlaylistEntry> m_scheduledOnAir;
    int m_airings = 0;  // a scheduled item plays once, then leaves the list
};
