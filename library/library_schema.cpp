#include "library/library_schema.h"

#include "library/sqlite_db.h"

using namespace Qt::StringLiterals;

namespace {

// One column to add: its table, its name and the SQL type written into ALTER TABLE.
struct AddedColumn {
    const char* table;
    const char* name;
    const char* type;
};

// Columns later versions added, oldest first.
constexpr AddedColumn kAddedColumns[] = {
    {"Files", "Loudness", "DOUBLE"},
    {"Files", "LoudnessRange", "DOUBLE"},
    {"Files", "TruePeak", "DOUBLE"},
    {"Files", kAnalysisErrorColumn, "VARCHAR(255)"},
};

}  // namespace

QSet<QString> tableColumns(SqliteDatabase& db, const QString& table) {
    QSet<QString> columns;
    SqliteStatement statement(db, u"SELECT name FROM pragma_table_info(?)"_s);
    statement.bind(table);
    while (statement.next())
        columns.insert(statement.text(0));
    return columns;
}

// Columns are checked one at a time, so a file that already has some of them gains only the rest.
// The first failing ALTER stops the loop and returns false, and the columns added before it stay.
bool upgradeLibrarySchema(SqliteDatabase& db) {
    for (const AddedColumn& column : kAddedColumns) {
        const QString table = QLatin1String(column.table);
        if (tableColumns(db, table).contains(QLatin1String(column.name)))
            continue;
        const QByteArray sql =
            "ALTER TABLE \"" + QByteArray(column.table) + "\" ADD COLUMN \"" + column.name + "\" " + column.type;
        if (!db.exec(sql.constData()))
            return false;
    }
    return true;
}
