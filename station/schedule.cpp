/*
 * Table model over the schedule entries that the ScheduleClock holds. Each edit copies the current
 * entries, changes the copy and writes it to the file. Only after a successful write does it hand
 * the copy to the clock, inside a model reset. The next-firing column asks the clock, using the
 * injected AirClock for the current time.
 */
#include "station/schedule.h"

#include "services/event_log.h"
#include "station/schedule_file.h"

using namespace Qt::StringLiterals;

Schedule::Schedule(QString path, EventLog& log, AirClock clock, const QTimeZone& zone, QObject* parent)
    : QAbstractTableModel(parent),
      m_path(std::move(path)),
      m_log(log),
      m_now(std::move(clock)),
      m_zone(zone),
      m_clock(zone) {
    load();
}

void Schedule::load() {
    const ScheduleFileContent content = loadScheduleFile(m_path);
    for (const QString& problem : content.problems)
        m_log.LogError(problem);
    beginResetModel();
    // setEntries clears each entry's counters and, while on air, arms them again from now.
    m_clock.setEntries(content.entries, m_now());
    endResetModel();
}

bool Schedule::store(const std::vector<ScheduleEntry>& entries) {
    QString error;
    // The file is written first. If that fails, the clock keeps the old entries, so the list and
    // the file still agree.
    if (!saveScheduleFile(m_path, entries, &error)) {
        m_log.LogError(u"Не удалось сохранить расписание: "_s + error);
        return false;
    }
    beginResetModel();
    m_clock.setEntries(entries, m_now());
    endResetModel();
    return true;
}

bool Schedule::add(const ScheduleEntry& entry) {
    std::vector<ScheduleEntry> entries = this->entries();
    entries.push_back(entry);
    return store(entries);
}

bool Schedule::replace(int row, const ScheduleEntry& entry) {
    if (row < 0 || row >= rowCount())
        return false;
    std::vector<ScheduleEntry> entries = this->entries();
    entries[static_cast<size_t>(row)] = entry;
    return store(entries);
}

bool Schedule::setEnabled(int row, bool enabled) {
    if (row < 0 || row >= rowCount())
        return false;
    // This goes through replace, so ticking one checkbox rewrites the whole file.
    ScheduleEntry entry = entries()[static_cast<size_t>(row)];
    entry.enabled = enabled;
    return replace(row, entry);
}

bool Schedule::remove(int row) {
    if (row < 0 || row >= rowCount())
        return false;
    std::vector<ScheduleEntry> entries = this->entries();
    entries.erase(entries.begin() + row);
    return store(entries);
}

void Schedule::timesChanged() {
    // Only the Next column changes when times move. An empty table emits nothing, because row 0
    // would not exist.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, NextColumn), index(rowCount() - 1, NextColumn));
}

QString Schedule::nextFiringText(int row) const {
    const ScheduleEntry& entry = entries()[static_cast<size_t>(row)];
    if (!entry.enabled)
        return u"выключено"_s;
    // Track-count rules have no clock time to show.
    if (entry.kind == ScheduleKind::EveryTracks)
        return u"по счёту треков"_s;
    const auto next = m_clock.nextFiring(static_cast<size_t>(row), m_now());
    // The clock's result is converted into the schedule's zone. A dash means no firing was found.
    return next ? next->toTimeZone(m_zone).toString(u"dd.MM.yyyy HH:mm"_s) : u"—"_s;
}

int Schedule::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries().size());
}

int Schedule::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant Schedule::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ScheduleEntry& entry = entries()[static_cast<size_t>(index.row())];
    // The Enabled column is a checkbox through CheckStateRole and also shows a short text.
    if (role == Qt::CheckStateRole && index.column() == EnabledColumn)
        return entry.enabled ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    switch (index.column()) {
        case EnabledColumn:
            return entry.enabled ? u"вкл."_s : u"выкл."_s;
        case RuleColumn:
            return describeRule(entry);
        case SourceColumn:
            return entry.source;
        case StartColumn:
            // Hard start applies only to timed rules. Every other entry shows as starting after
            // the track.
            return entry.timed() && entry.hardStart ? u"точно в срок"_s : u"после трека"_s;
        case NextColumn:
            return nextFiringText(index.row());
        default:
            return {};
    }
}

QVariant Schedule::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The captions follow the order of the Column enum.
    static const QStringList captions{u"Вкл."_s, u"Правило"_s, u"Источник"_s, u"Начало"_s, u"Следующий запуск"_s};
    return section >= 0 && section < captions.size() ? captions[section] : QVariant();
}

Qt::ItemFlags Schedule::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == EnabledColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool Schedule::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != EnabledColumn || role != Qt::CheckStateRole)
        return false;
    // A checkbox click from the view becomes a full store. If the write fails, false is returned
    // and the model is unchanged.
    return setEnabled(index.row(), value.toInt() == Qt::Checked);
}
