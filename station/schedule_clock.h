#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <optional>
#include <vector>

#include "station/schedule_entry.h"

// When the schedule's entries fire. Timed entries fire by the local clock of `zone` (a change to or from summer
// time moves no firing: a time the change skips fires when the clock jumps past it, a time that comes twice fires
// the first time); EveryMinutes and EveryTracks count from their last firing. Only the air counts: an
// occurrence that passed while off air, or while the clock jumped (the machine slept, the time was set), is not
// played late. Each due entry fires once however many occurrences it missed. Times are UTC. GUI thread.
class ScheduleClock {
public:
    // The wall clock moving this much beyond the steady clock between two ticks is a jump, not time that passed.
    static constexpr qint64 kJumpMs = 5000;

    explicit ScheduleClock(const QTimeZone& zone = QTimeZone::systemTimeZone());

    // New entries: their counts start afresh (from `now` while on air).
    void setEntries(const std::vector<ScheduleEntry>& entries, const QDateTime& now);
    const std::vector<ScheduleEntry>& entries() const { return m_entries; }

    // The air began: nothing that came due before `now` fires.
    void airStarted(const QDateTime& now);
    void airStopped();
    bool onAir() const { return m_onAir; }

    // A track that is not the schedule's own went to air.
    void trackAired();
    // Called often (at least every second while timed entries wait); a wall clock that jumped against the steady
    // one re-arms the timed entries from `now`.
    void tick(const QDateTime& now, qint64 steadyMs);

    // The entries that fire at a track change now, in file order; they count as fired.
    std::vector<size_t> dueAtChange(const QDateTime& now);
    // Whether an entry with a hard start is due now: the track on air is to be cut.
    bool hardStartDue(const QDateTime& now) const;
    // The earliest time a hard start comes due, while on air.
    std::optional<QDateTime> nextHardStart() const;
    // When the entry fires next (at the earliest, for EveryMinutes); none for EveryTracks and switched-off entries.
    std::optional<QDateTime> nextFiring(size_t index, const QDateTime& now) const;

    // The first occurrence of a timed entry strictly after `after` in `zone`; none for other kinds.
    static std::optional<QDateTime> nextOccurrence(const ScheduleEntry& entry, const QDateTime& after,
                                                   const QTimeZone& zone);

private:
    struct State {
        int tracks = 0;                 // tracks aired since the last firing
        QDateTime last;                 // EveryMinutes: the last firing, or when the air began
        std::optional<QDateTime> next;  // timed: the next occurrence that fires
    };
    void arm(const QDateTime& now);

    QTimeZone m_zone;
    std::vector<ScheduleEntry> m_entries;
    std::vector<State> m_states;
    bool m_onAir = false;
    std::optional<std::pair<QDateTime, qint64>> m_lastTick;  // wall and steady time of the last tick
};
