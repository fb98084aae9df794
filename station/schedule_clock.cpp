/*
 * Decides when each schedule entry fires. nextOccurrence turns a minute-of-hour or time-of-day
 * rule, limited to its weekdays, into the next UTC instant. Each entry's State keeps that instant,
 * its last firing and a track count. Nothing is armed before airStarted, and setEntries re-arms
 * while on air. tick re-plans after a clock jump, and dueAtChange reports the entries that fire
 * and resets them.
 */
#include "station/schedule_clock.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The first instant whose local time in `zone` is `date` `time` or later: a time that summer time skips is the
// moment of the change, a time that comes twice is its first coming.
QDateTime firstInstant(QDate date, QTime time, const QTimeZone& zone) {
    // This is the wanted wall time read as UTC. Subtracting one of the zone's real offsets gives a
    // true instant.
    const QDateTime naive(date, time, QTimeZone::utc());
    const int before = zone.offsetFromUtc(naive.addDays(-1));
    const int after = zone.offsetFromUtc(naive.addDays(1));
    std::optional<QDateTime> first;
    for (const int offset : {before, after}) {
        const QDateTime candidate = naive.addSecs(-offset);
        // Suppose a zone moves from +2 h back to +1 h at 01:00 UTC. Local 02:30 then fits both
        // 00:30 UTC and 01:30 UTC, and the earlier one wins.
        if (zone.offsetFromUtc(candidate) == offset && (!first || candidate < *first))
            first = candidate;
    }
    if (first)
        return *first;
    // Suppose a zone moves from +1 h to +2 h at 01:00 UTC. Local 02:30 fits neither offset, so the
    // transition after 00:30 UTC, which is 01:00 UTC, is returned.
    return zone.nextTransition(naive.addSecs(-std::max(before, after))).atUtc.toUTC();
}

}  // namespace

ScheduleClock::ScheduleClock(const QTimeZone& zone) : m_zone(zone) {}

std::optional<QDateTime> ScheduleClock::nextOccurrence(const ScheduleEntry& entry, const QDateTime& after,
                                                       const QTimeZone& zone) {
    const QDateTime local = after.toTimeZone(zone);
    if (entry.kind == ScheduleKind::AtMinute) {
        // Every real hour has its minute MM, the repeated hour of autumn as well.
        QDateTime candidate = after.addSecs(qint64{entry.value - local.time().minute()} * 60 - local.time().second())
                                  .addMSecs(-local.time().msec());
        // after is moved to minute MM of its own hour, then on by an hour if that is not later. At
        // 10:40:20 with MM 15, 10:15 becomes 11:15.
        if (candidate <= after)
            candidate = candidate.addSecs(3600);
        // Stepping hours in real time reaches the repeated autumn hour too. Eight days cover every
        // weekday.
        for (int hours = 0; hours <= 8 * 24; ++hours, candidate = candidate.addSecs(3600))
            if (entry.onDay(candidate.toTimeZone(zone).date().dayOfWeek()))
                return candidate.toUTC();
        return std::nullopt;
    }
    if (entry.kind == ScheduleKind::AtTime) {
        // value counts minutes after midnight: 510 is 08:30.
        const QTime time(entry.value / 60, entry.value % 60);
        for (QDate date = local.date().addDays(-1); date <= local.date().addDays(8); date = date.addDays(1)) {
            if (!entry.onDay(date.dayOfWeek()))
                continue;
            const QDateTime candidate = firstInstant(date, time, zone);
            if (candidate > after)
                return candidate.toUTC();
        }
    }
    return std::nullopt;
}

void ScheduleClock::setEntries(const std::vector<ScheduleEntry>& entries, const QDateTime& now) {
    m_entries = entries;
    // New entries start with fresh state. Off air they wait for airStarted.
    m_states.assign(m_entries.size(), State{});
    if (m_onAir)
        arm(now);
}

void ScheduleClock::arm(const QDateTime& now) {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        State& state = m_states[i];
        state.last = now;
        state.next = nextOccurrence(m_entries[i], now, m_zone);
    }
}

void ScheduleClock::airStarted(const QDateTime& now) {
    m_onAir = true;
    for (State& state : m_states)
        state.tracks = 0;
    arm(now);
}

void ScheduleClock::airStopped() {
    m_onAir = false;
    // Forgetting the last tick keeps the off-air gap from being taken for a clock jump.
    m_lastTick.reset();
}

void ScheduleClock::trackAired() {
    for (State& state : m_states)
        ++state.tracks;
}

void ScheduleClock::tick(const QDateTime& now, qint64 steadyMs) {
    if (m_lastTick && m_onAir) {
        const qint64 wall = m_lastTick->first.msecsTo(now);
        const qint64 steady = steadyMs - m_lastTick->second;
        // If wall time and the steady clock drift apart by more than kJumpMs, the clock was set.
        // Planned times are then recomputed from now.
        if (std::llabs(wall - steady) > kJumpMs)
            for (size_t i = 0; i < m_entries.size(); ++i)
                m_states[i].next = nextOccurrence(m_entries[i], now, m_zone);
    }
    m_lastTick = {now, steadyMs};
}

std::vector<size_t> ScheduleClock::dueAtChange(const QDateTime& now) {
    std::vector<size_t> due;
    if (!m_onAir)
        return due;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const ScheduleEntry& entry = m_entries[i];
        State& state = m_states[i];
        if (!entry.enabled)
            continue;
        bool fires = false;
        switch (entry.kind) {
            case ScheduleKind::EveryTracks:
                fires = state.tracks >= entry.value;
                break;
            case ScheduleKind::EveryMinutes:
                fires = state.last.secsTo(now) >= qint64{entry.value} * 60;
                break;
            default:
                fires = state.next && *state.next <= now;
                break;
        }
        if (!fires)
            continue;
        // A firing resets this entry's count and interval and plans its next time from now. So a
        // firing missed over several occurrences comes only once.
        due.push_back(i);
        state.tracks = 0;
        state.last = now;
        if (entry.timed())
            state.next = nextOccurrence(entry, now, m_zone);
    }
    return due;
}

bool ScheduleClock::hardStartDue(const QDateTime& now) const {
    const auto next = nextHardStart();
    return next && *next <= now;
}

std::optional<QDateTime> ScheduleClock::nextHardStart() const {
    std::optional<QDateTime> earliest;
    if (!m_onAir)
        return earliest;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const auto& next = m_states[i].next;
        // Only minute and time rules get a next time from nextOccurrence.
        if (m_entries[i].enabled && m_entries[i].hardStart && next && (!earliest || *next < *earliest))
            earliest = next;
    }
    return earliest;
}

std::optional<QDateTime> ScheduleClock::nextFiring(size_t index, const QDateTime& now) const {
    const ScheduleEntry& entry = m_entries[index];
    if (!entry.enabled)
        return std::nullopt;
    if (entry.kind == ScheduleKind::EveryMinutes)
        return (m_onAir ? m_states[index].last : now).addSecs(qint64{entry.value} * 60);
    if (!entry.timed())
        return std::nullopt;
    return m_onAir ? m_states[index].next : nextOccurrence(entry, now, m_zone);
}
