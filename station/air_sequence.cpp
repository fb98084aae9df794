/*
 * Drives the air from the station controller's signals. Before each advance, prepareNext fires the
 * due schedule entries and tops up auto-fill. Each airing is recorded in history, drops the
 * scheduled entry that played before it, and on the first airing starts the schedule clock. A
 * single-shot timer calls tick() at most a second apart while timed entries wait on air, so hard
 * starts are caught. armTimer re-arms the timer after each tick, after a stop and after a schedule
 * reset. m_airings lets tick() tell whether firing already put something on air.
 */
#include "station/air_sequence.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>
#include <utility>

#include "services/event_log.h"
#include "station/auto_fill.h"
#include "station/on_air_list.h"
#include "station/play_history.h"
#include "station/schedule.h"
#include "station/schedule_file.h"
#include "station/station_controller.h"

using namespace Qt::StringLiterals;

namespace {

// Each default clock owns its own QElapsedTimer, which the lambda's copies share, and counts from
// construction.
AirSequence::SteadyClock systemSteadyClock() {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

}  // namespace

AirSequence::AirSequence(const Parts& parts, SteadyClock steady, QObject* parent)
    : QObject(parent),
      m_parts(parts),
      m_steady(steady ? std::move(steady) : systemSteadyClock()),
      m_sources([&autoFill = parts.autoFill](const QString& preset) { return autoFill.pickFromPreset(preset); }) {
    StationController& station = m_parts.station;
    connect(&station, &StationController::aboutToAdvance, this, &AirSequence::prepareNext);
    connect(&station, &StationController::trackAired, this, &AirSequence::aired);
    connect(&station, &StationController::stopped, &m_parts.history, &PlayHistory::ended);
    // A stop ends the clock's air and refreshes the shown times, then armTimer decides whether the
    // timer is still needed.
    connect(&station, &StationController::stopped, this, [this] {
        m_parts.schedule.clock().airStopped();
        m_parts.schedule.timesChanged();
        armTimer();
    });
    connect(&station, &StationController::trackUnplayable, &m_parts.autoFill, &AutoFill::unplayable);
    connect(&m_parts.schedule, &QAbstractItemModel::modelReset, this, &AirSequence::armTimer);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &AirSequence::tick);
}

void AirSequence::prepareNext() {
    fireDue();
    m_parts.autoFill.topUp();
}

void AirSequence::aired(const PlaylistEntry& entry, qint64 fileId) {
    ++m_airings;
    ScheduleClock& clock = m_parts.schedule.clock();
    // The first airing after a time off air starts the schedule clock: airStarted, then tick with
    // both clocks. Entries whose time passed while off air are therefore not fired late.
    if (!clock.onAir()) {
        // What came due before the air began is not played late.
        clock.airStarted(m_parts.schedule.now()());
        clock.tick(m_parts.schedule.now()(), m_steady());
        m_parts.schedule.timesChanged();
        armTimer();
    }
    // The previous scheduled entry is removed only when the next entry airs, so it stays in the
    // list while it plays.
    if (m_scheduledOnAir)
        dropPlayed(*std::exchange(m_scheduledOnAir, std::nullopt));
    if (entry.origin == EntryOrigin::Schedule)
        m_scheduledOnAir = entry;
    m_parts.history.started(entry, fileId > 0 ? std::optional<qint64>(fileId) : std::nullopt);
    // Scheduled entries are not counted by the clock's trackAired.
    if (entry.origin != EntryOrigin::Schedule)
        clock.trackAired();
    m_parts.autoFill.topUp();
}

void AirSequence::dropPlayed(const PlaylistEntry& played) {
    OnAirList& list = m_parts.list;
    const int current = list.currentIndex();
    // The one that played stands before the entry on air, or at the end when the list wrapped round.
    for (int offset = 1; offset < list.count(); ++offset) {
        const int index = (current - offset + list.count()) % list.count();
        if (list.at(index) != played)
            continue;
        list.removeAt(index);
        if (index < current)
            list.setCurrentIndex(current - 1);
        list.UpdatePlaylistStatus();
        return;
    }
}

void AirSequence::fireDue() {
    Schedule& schedule = m_parts.schedule;
    const std::vector<size_t> due = schedule.clock().dueAtChange(schedule.now()());
    if (due.empty())
        return;
    OnAirList& list = m_parts.list;
    // New entries go right after the entry on air. An empty list starts at 0, and an out-of-range
    // current index is clamped first. Example: current 2 in 5 entries inserts at 3, 4 and so on.
    int at = list.count() == 0 ? 0 : std::clamp(list.currentIndex(), 0, list.count() - 1) + 1;
    for (const size_t index : due) {
        const ScheduleEntry& entry = schedule.entries()[index];
        const QString name = u"Расписание: "_s + scheduleSectionName(index) + u" ("_s + describeRule(entry) + u", "_s +
                             entry.source + u')';
        QString problem;
        const std::vector<PlaylistEntry> entries = m_sources.entriesOf(entry, &problem);
        // A source that yields nothing logs its problem and is skipped; the other due entries
        // still fire.
        if (entries.empty()) {
            m_parts.log.LogError(name + u": "_s + problem);
            continue;
        }
        QStringList files;
        for (const PlaylistEntry& item : entries) {
            list.insert(at++, item);
            files << item.file;
        }
        m_parts.log.LogEvent(name + u" — "_s + files.join(u", "_s));
    }
    list.UpdatePlaylistStatus();
    schedule.timesChanged();
}

void AirSequence::tick() {
    const QDateTime now = m_parts.schedule.now()();
    ScheduleClock& clock = m_parts.schedule.clock();
    clock.tick(now, m_steady());
    if (m_parts.station.onAir() && clock.hardStartDue(now)) {
        // While the fallback plays, the station puts added entries on air itself.
        const int airings = m_airings;
        fireDue();
        if (m_airings == airings)
            m_parts.station.NextTrack(true);
    }
    armTimer();
}

void AirSequence::armTimer() {
    const ScheduleClock& clock = m_parts.schedule.clock();
    const auto& entries = clock.entries();
    const bool waits = clock.onAir() && std::any_of(entries.begin(), entries.end(), [](const ScheduleEntry& entry) {
                           return entry.enabled && entry.timed();
                       });
    if (!waits) {
        m_timer.stop();
        return;
    }
    // At most a second, so a clock that jumped is noticed and a hard start comes within a second.
    qint64 wait = 1000;
    if (const auto next = clock.nextHardStart())
        wait = std::clamp<qint64>(m_parts.schedule.now()().msecsTo(*next), 0, 1000);
    m_timer.start(static_cast<int>(wait));
}
