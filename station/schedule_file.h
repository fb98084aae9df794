#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "station/schedule_entry.h"

// "Schedule.ini": one section per entry ("[Event1]", "[Event2]", …) in the order the entries fire when due at
// once, with the keys Kind, Value, Days, Source, Start and Enabled.
struct ScheduleFileContent {
    std::vector<ScheduleEntry> entries;
    QStringList problems;  // one Russian line per section that was left out, saying why
};

// A missing or empty file holds no entries.
ScheduleFileContent loadScheduleFile(const QString& path);

// Writes the whole file through a temporary file; the old one stays when that fails (`error` says why).
bool saveScheduleFile(const QString& path, const std::vector<ScheduleEntry>& entries, QString* error = nullptr);

// The section name of the entry at `index`: "Event1" for the first.
QString scheduleSectionName(size_t index);
