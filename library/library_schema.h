#pragma once

#include <QSet>
#include <QString>

class SqliteDatabase;

// The column that marks a file the analysis could not measure (its reason), so it is not tried again.
inline constexpr char kAnalysisErrorColumn[] = "AnalysisError";

// Brings a library file made by an earlier version up to the columns this one keeps: missing columns are added
// (NULL in every row), nothing is removed or rewritten, so every row stays and an older program still opens the
// file. False with the reason in the connection's lastError() when a column could not be added.
bool upgradeLibrarySchema(SqliteDatabase& db);
// The columns of `table` as the file has them.
QSet<QString> tableColumns(SqliteDatabase& db, const QString& table);
