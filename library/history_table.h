#pragma once

class SqliteDatabase;

// Gives a database made before the play history its `History` table (as library/schema.sql has it); a database
// that has it stays as it is. False when the table is missing and could not be made (a read-only file).
bool addHistoryTable(SqliteDatabase& db);
