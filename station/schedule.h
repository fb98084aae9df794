#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QTimeZone>

#include <vector>

#include "station/air_clock.h"
#include "station/schedule_clock.h"
#include "station/schedule_entry.h"

class EventLog;

// The station's schedule: the entries of "Schedule.ini" and when each fires next, as the window "Расписание"
// lists them (switched on, rule, source, start, next firing). Every change is written to the file at once; a
// change that cannot be written is undone and logged. The firing itself is the air sequence's. GUI thread.
class Schedule : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        EnabledColumn,
        RuleColumn,
        SourceColumn,
        StartColumn,
        NextColumn,
        ColumnCount,
    };

    Schedule(QString path, EventLog& log, AirClock clock, const QTimeZone& zone = QTimeZone::systemTimeZone(),
             QObject* parent = nullptr);

    // Reads the file again; sections that cannot be read are named in the error log and left out.
    void load();

    const std::vector<ScheduleEntry>& entries() const { return m_clock.entries(); }
    bool add(const ScheduleEntry& entry);
    bool replace(int row, const ScheduleEntry& entry);
    bool setEnabled(int row, bool enabled);
    bool remove(int row);

    ScheduleClock& clock() { return m_clock; }
    const AirClock& now() const { return m_now; }
    // The next firing times moved (an entry fired, the air started or stopped).
    void timesChanged();
    // The next firing as the list shows it, in local time.
    QString nextFiringText(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    // Writes `entries` and takes them on; false (logged) when the file could not be written.
    bool store(const std::vector<ScheduleEntry>& entries);

    QString m_path;
    EventLog& m_log;
    AirClock m_now;
    QTimeZone m_zone;
    ScheduleClock m_clock;
};
