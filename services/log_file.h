#pragma once

#include <QString>

// Appends lines to a log file that rolls over at a size limit, so that no flood of lines can fill the disk: when
// the lines would take "Log.txt" past `maxBytes`, it becomes "Log.1.txt", an older "Log.1.txt" becomes
// "Log.2.txt" and so on, and the oldest beyond `keptFiles` is deleted. Lines end with CR LF. Never fails towards
// its caller: what cannot be written is lost silently. One writer per file.
void appendToLog(const QString& path, const QString& lines, qint64 maxBytes, int keptFiles);

// The name of the `n`-th older file of a log: "Log.txt" gives "Log.1.txt" for 1.
QString olderLogPath(const QString& path, int n);
