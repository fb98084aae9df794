#include "library/history_table.h"

#include "library/sqlite_db.h"

bool addHistoryTable(SqliteDatabase& db) {
    // Started is UTC as SQLite writes it ("2026-12-13 09:05:07"); Heard stays empty while the track is on air.
    return db.exec(
        "CREATE TABLE IF NOT EXISTS History ("
        " ID INTEGER PRIMARY KEY AUTOINCREMENT,"
        " FileID INTEGER,"
        " File VARCHAR(255),"
        " Artist VARCHAR(255),"
        " Title VARCHAR(255),"
        " Started DATETIME,"
        " Heard INTEGER,"
        " Source VARCHAR(16));"
        "CREATE INDEX IF NOT EXISTS HistoryByStarted ON History (Started);");
}
