/*
 * Owns the SQLite connection to the library file and the ordered list of row IDs the grid shows.
 * refresh reruns one query built from the filter's WHERE and the sort's ORDER BY, and finds the
 * current row again by its ID. Records are read on demand by ID, and writes use statements kept by
 * the connection; updateFields, applyUserEdit and written rotation counts emit rowChanged. Changes
 * and storeTogether wrap several writes in one transaction. Rotation counts are held in memory per
 * ID and written together; a failed write keeps them, starts a retry timer and warns once until a
 * write succeeds.
 */
#include "library/library_table.h"

#include "library/history_table.h"
#include "library/id3_tags.h"
#include "library/library_schema.h"
#include "library/sqlite_db.h"

#include <sqlite3.h>
#include "services/event_log.h"

using namespace Qt::StringLiterals;

namespace {

// A file that could not take the measured columns (opened read-only) reads them as not measured.
QString selectColumns(bool measuredColumns) {
    // The columns are listed in libraryFields order, which readRecord relies on when it reads them
    // back by position.
    QStringList columns;
    for (const auto& info : libraryFields())
        columns << (isMeasured(info.field) && !measuredColumns ? u"NULL"_s : u'"' + QLatin1String(info.column) + u'"');
    return columns.join(u", "_s);
}

// Reads the columns by position, so the statement must select them through selectColumns.
TrackRecord readRecord(const SqliteStatement& statement) {
    TrackRecord record;
    int column = 0;
    for (const auto& info : libraryFields())
        record.setValue(info.field, statement.value(column++));
    return record;
}

// "?,?,…" for `count` values.
QString placeholders(size_t count) {
    QStringList marks;
    for (size_t i = 0; i < count; ++i)
        marks << u"?"_s;
    return marks.join(u',');
}

// A date is turned into its stored form by storedDateTime; every other field is bound as given.
QVariant storedValue(LibraryField field, const QVariant& value) {
    if (field == LibraryField::DateAdded)
        return storedDateTime(value.toDateTime());
    return value;
}

}  // namespace

LibraryTable::LibraryTable(QString databasePath, EventLog& log, QObject* parent)
    : QObject(parent), m_path(std::move(databasePath)), m_log(log) {
    // The retry timer writes held rotation counts without waiting for a lock, and keeps firing
    // until writeHeldRotations stops it.
    m_rotationRetry.setInterval(kRotationRetry);
    connect(&m_rotationRetry, &QTimer::timeout, this, [this] { writeHeldRotations(false); });
}

// Counts still held when the table is destroyed are only logged with their total; they are not
// written.
LibraryTable::~LibraryTable() {
    if (const int lost = heldRotations(); lost > 0)
        m_log.LogError(
            u"Не записано в базу данных ротаций: "_s + QString::number(lost) + u" (база данных недоступна)"_s, 1, true);
}

void LibraryTable::OpenLibrary() {
    // Not while changes are being stored together: they would lose their connection.
    if (m_db && m_db->inTransaction())
        return;
    // The old connection is closed before the new open, so a failed open leaves the table closed
    // with no rows.
    CloseLibrary();
    QString error;
    auto db = SqliteDatabase::open(m_path, &error);
    // WAL with synchronous=NORMAL: every committed change survives the program being killed or crashing at any
    // moment, and the file always opens consistent; only a power loss may take back the last commits. A file that
    // opened read-only cannot be switched; it is read as it is, and the changes it refuses are told then.
    const auto walMode = [](SqliteDatabase& opened) {
        return opened.readOnly() ||
               (opened.exec("PRAGMA journal_mode=WAL") && opened.exec("PRAGMA synchronous=NORMAL"));
    };
    // The query with LIMIT 0 only has to prepare, which checks that a Files table with an ID
    // column exists without reading any row.
    if (!db || !walMode(*db) || !SqliteStatement(*db, u"SELECT ID FROM Files LIMIT 0"_s).isValid()) {
        m_log.LogError(u"Не удалось загрузить базу данных"_s);
        return;
    }
    // A database older than the play history gains its table; a read-only one is read without it.
    if (!db->readOnly() && !addHistoryTable(*db))
        m_log.LogError(u"Не удалось добавить в базу данных таблицу истории эфира: "_s + db->lastError());
    // Read-only, it is read as it is; the figures then wait for a file that takes them.
    if (!db->readOnly() && !upgradeLibrarySchema(*db))
        m_log.LogError(u"Не удалось добавить в базу данных столбцы громкости: "_s + db->lastError());
    // The measured columns are read only when the file has the last added column. Otherwise
    // selectColumns reads NULL for them, and loudnessOf and rowsToMeasure return nothing.
    m_measuredColumns = tableColumns(*db, u"Files"_s).contains(QLatin1String(kAnalysisErrorColumn));
    m_db = std::move(db);
    refresh();
    m_log.LogEvent(u"База данных загружена"_s);
    UpdateLibraryStatus();
    // Rotation counts held while no connection was open are tried once the new one is in place.
    writeHeldRotations(false);
    Q_EMIT opened();
}

void LibraryTable::CloseLibrary() {
    // A last try without waiting: a lock held elsewhere must not hold up the end of the program.
    writeHeldRotations(false);
    m_db.reset();
    // The IDs and the row map are emptied before rowsReset, so the model sees an empty table.
    m_ids.clear();
    m_rowOfId.clear();
    m_currentRow = -1;
    Q_EMIT rowsReset();
    m_log.LogEvent(u"База данных закрыта"_s, 0, true);
}

void LibraryTable::UpdateLibraryStatus() {
    Q_EMIT statusChanged(u"Файлов: "_s + QString::number(recordCount()));
}

// With filtering off, the WHERE is the constant 1 and bindFilter binds nothing. Both read
// m_filtered, which keeps the SQL and its values paired.
QString LibraryTable::whereClause() const {
    return m_filtered ? m_filter.sql() : u"1"_s;
}

// ID is always the last sort key, so rows with equal values keep a fixed order. A descending sort
// on a text field gives the quoted column, the locale collation, DESC, then ID.
QString LibraryTable::orderClause() const {
    if (!m_sort)
        return u"ID"_s;
    const LibraryField f = m_sort->field;
    const bool text = f == LibraryField::Artist || f == LibraryField::Title || f == LibraryField::Album ||
                      f == LibraryField::Genre || f == LibraryField::File;
    // Texts sort in the locale's order.
    return u'"' + QLatin1String(columnName(f)) + (text ? u"\" COLLATE marvolin_locale"_s : u"\""_s) +
           (m_sort->descending ? u" DESC, ID"_s : u", ID"_s);
}

void LibraryTable::bindFilter(SqliteStatement& statement) const {
    if (m_filtered)
        for (const QVariant& value : m_filter.values())
            statement.bind(value);
}

// The current row's ID is taken before the list is rebuilt and looked up again afterwards. If that
// record is no longer listed, the first row becomes current, or -1 when the list is empty. The row
// map is emptied here and rebuilt by rowOf when first needed.
void LibraryTable::refresh() {
    const std::optional<qint64> current =
        m_currentRow >= 0 && m_currentRow < recordCount() ? std::optional<qint64>(idAt(m_currentRow)) : std::nullopt;
    m_ids.clear();
    m_rowOfId.clear();
    if (m_db) {
        SqliteStatement statement(*m_db,
                                  u"SELECT ID FROM Files WHERE "_s + whereClause() + u" ORDER BY "_s + orderClause());
        bindFilter(statement);
        while (statement.next())
            m_ids.push_back(statement.integer(0));
    }
    const int currentAgain = current ? rowOf(*current) : -1;
    m_currentRow = currentAgain >= 0 ? currentAgain : (m_ids.empty() ? -1 : 0);
    Q_EMIT rowsReset();
    Q_EMIT currentRowChanged(m_currentRow);
}

// Builds the ID-to-row map on its first use after a refresh; an ID that is not in the list gives
// -1.
int LibraryTable::rowOf(qint64 id) const {
    if (m_rowOfId.isEmpty() && !m_ids.empty()) {
        m_rowOfId.reserve(static_cast<qsizetype>(m_ids.size()));
        for (size_t i = 0; i < m_ids.size(); ++i)
            m_rowOfId.insert(m_ids[i], static_cast<int>(i));
    }
    return m_rowOfId.value(id, -1);
}

// A new condition takes effect at once only while filtering is on; otherwise it waits for
// setFiltered(true).
void LibraryTable::setFilter(const FilterCondition& condition) {
    m_filter = condition;
    if (m_filtered)
        refresh();
}

void LibraryTable::applyFilter(const FilterCondition& condition, bool filtered) {
    m_filter = condition;
    m_filtered = filtered;
    refresh();
}

void LibraryTable::setFiltered(bool on) {
    m_filtered = on;
    refresh();
}

void LibraryTable::setSort(std::optional<LibrarySort> sort) {
    m_sort = sort;
    refresh();
}

// Reads all the given IDs in one IN query. The rows come back in whatever order SQLite returns
// them, and IDs with no row are skipped, so callers match the records by their ID field.
std::vector<TrackRecord> LibraryTable::records(std::span<const qint64> ids) const {
    std::vector<TrackRecord> rows;
    if (!m_db || ids.empty())
        return rows;
    SqliteStatement statement(*m_db, u"SELECT "_s + selectColumns(m_measuredColumns) + u" FROM Files WHERE ID IN ("_s +
                                         placeholders(ids.size()) + u')');
    for (qint64 id : ids)
        statement.bind(id);
    while (statement.next())
        rows.push_back(readRecord(statement));
    return rows;
}

// Ignores the grid's filter and sort. It uses the condition alone, in ID order, and returns at
// most `most` rows; an empty condition matches every row.
std::vector<TrackRecord> LibraryTable::findRecords(const FilterCondition& condition, int most) const {
    std::vector<TrackRecord> rows;
    if (!m_db || most <= 0)
        return rows;
    SqliteStatement statement(*m_db, u"SELECT "_s + selectColumns(m_measuredColumns) + u" FROM Files WHERE "_s +
                                         (condition.empty() ? u"1"_s : condition.sql()) + u" ORDER BY ID LIMIT ?"_s);
    for (const QVariant& value : condition.values())
        statement.bind(value);
    statement.bind(most);
    while (statement.next())
        rows.push_back(readRecord(statement));
    return rows;
}

std::vector<std::pair<qint64, QString>> LibraryTable::files(std::span<const qint64> ids) const {
    std::vector<std::pair<qint64, QString>> rows;
    if (!m_db || ids.empty())
        return rows;
    SqliteStatement statement(*m_db, u"SELECT ID, File FROM Files WHERE ID IN ("_s + placeholders(ids.size()) + u')');
    for (qint64 id : ids)
        statement.bind(id);
    while (statement.next())
        rows.emplace_back(statement.integer(0), statement.text(1));
    return rows;
}

std::optional<TrackRecord> LibraryTable::record(qint64 id) const {
    auto rows = records(std::span<const qint64>(&id, 1));
    return rows.empty() ? std::nullopt : std::optional<TrackRecord>(std::move(rows.front()));
}

// A row out of range or equal to the current one is ignored and emits nothing; -1 leaves no
// current row.
void LibraryTable::setCurrentRow(int row) {
    if (row < -1 || row >= recordCount() || row == m_currentRow)
        return;
    m_currentRow = row;
    Q_EMIT currentRowChanged(row);
}

std::optional<TrackRecord> LibraryTable::currentRecord() const {
    return m_currentRow >= 0 ? record(idAt(m_currentRow)) : std::nullopt;
}

// Searches only the rows under the filter and takes the first in grid order, so when several rows
// share a path, the one shown first wins.
std::optional<qint64> LibraryTable::LookupTrackID(const QString& path) const {
    if (!m_db)
        return std::nullopt;
    SqliteStatement& statement = m_db->cached(u"SELECT ID FROM Files WHERE ("_s + whereClause() +
                                              u") AND File = ? ORDER BY "_s + orderClause() + u" LIMIT 1"_s);
    bindFilter(statement);
    statement.bind(path);
    const std::optional<qint64> id = statement.next() ? std::optional<qint64>(statement.integer(0)) : std::nullopt;
    statement.reset();  // ends its read, so the log can be checkpointed
    return id;
}

// Ignores the filter. pending is true when the file has neither a measurement nor a recorded
// error. A NULL loudness leaves that member unset, while peak and range read 0.
std::optional<LibraryTable::FileLoudness> LibraryTable::loudnessOf(const QString& path) const {
    if (!m_db || !m_measuredColumns)
        return std::nullopt;
    SqliteStatement& statement = m_db->cached(
        u"SELECT ID, Loudness, TruePeak, LoudnessRange, Loudness IS NULL AND AnalysisError IS NULL FROM Files "
        "WHERE File = ? ORDER BY ID LIMIT 1"_s);
    statement.bind(path);
    std::optional<FileLoudness> found;
    if (statement.next()) {
        found.emplace();
        found->id = statement.integer(0);
        if (const QVariant loudness = statement.value(1); !loudness.isNull())
            found->loudness = loudness.toDouble();
        found->truePeak = statement.value(2).toDouble();
        found->range = statement.value(3).toDouble();
        found->pending = statement.integer(4) != 0;
    }
    statement.reset();
    return found;
}

// With `all` false, only the rows still to measure are listed: those with no loudness and no
// error.
std::vector<std::pair<qint64, QString>> LibraryTable::rowsToMeasure(bool all) const {
    std::vector<std::pair<qint64, QString>> rows;
    if (!m_db || !m_measuredColumns)
        return rows;
    SqliteStatement statement(*m_db, all ? u"SELECT ID, File FROM Files ORDER BY ID"_s
                                         : u"SELECT ID, File FROM Files WHERE Loudness IS NULL AND "
                                           "AnalysisError IS NULL ORDER BY ID"_s);
    while (statement.next())
        rows.emplace_back(statement.integer(0), statement.text(1));
    return rows;
}

// The ID comes from a query under the current filter, so when it has no row the ID list is out of
// date, as after an append. One refresh brings it in before it becomes current.
bool LibraryTable::LocateTrack(const QString& path) {
    const auto id = LookupTrackID(path);
    if (!id)
        return false;
    if (rowOf(*id) < 0)
        refresh();
    setCurrentRow(rowOf(*id));
    return true;
}

// The ID and the measured columns are left out of the insert, so SQLite assigns the ID and sets
// those columns itself; the new rowid is returned. No refresh or signal follows here.
std::optional<qint64> LibraryTable::appendRecord(const TrackRecord& record) {
    if (!m_db)
        return std::nullopt;
    // Built once: an import appends thousands of rows.
    static const QString sql = [] {
        QStringList columns;
        QStringList marks;
        for (const auto& info : libraryFields()) {
            if (info.field == LibraryField::ID || isMeasured(info.field))
                continue;
            columns << u'"' + QLatin1String(info.column) + u'"';
            marks << u"?"_s;
        }
        return u"INSERT INTO Files ("_s + columns.join(u", "_s) + u") VALUES ("_s + marks.join(u", "_s) + u')';
    }();
    SqliteStatement& statement = m_db->cached(sql);
    // Binds in the same field order and with the same fields skipped as the column list above, so
    // each value lines up with its column.
    for (const auto& info : libraryFields())
        if (info.field != LibraryField::ID && !isMeasured(info.field))
            statement.bind(storedValue(info.field, record.value(info.field)));
    if (!statement.run())
        return std::nullopt;
    return sqlite3_last_insert_rowid(m_db->handle());
}

// An empty list returns false without touching the database. The values are bound in list order
// and then the ID, and rowChanged is emitted only when the update ran.
bool LibraryTable::updateFields(qint64 id, const std::vector<std::pair<LibraryField, QVariant>>& values) {
    if (!m_db || values.empty())
        return false;
    QStringList sets;
    for (const auto& [field, value] : values)
        sets << u'"' + QLatin1String(columnName(field)) + u"\" = ?"_s;
    SqliteStatement& statement = m_db->cached(u"UPDATE Files SET "_s + sets.join(u", "_s) + u" WHERE ID = ?"_s);
    for (const auto& [field, value] : values)
        statement.bind(storedValue(field, value));
    statement.bind(id);
    if (!statement.run())
        return false;
    Q_EMIT rowChanged(id);
    return true;
}

// Emits nothing and leaves the ID list as it was.
bool LibraryTable::deleteRecord(qint64 id) {
    if (!m_db)
        return false;
    SqliteStatement& statement = m_db->cached(u"DELETE FROM Files WHERE ID = ?"_s);
    statement.bind(id);
    return statement.run();
}

// With no connection, false is returned and work is not run at all.
bool LibraryTable::storeTogether(const std::function<void()>& work) {
    if (!m_db)
        return false;
    Changes changes(*this);
    work();
    return changes.commit();
}

// With no connection there is no transaction, and commit reports true. A failed begin is logged
// here, and commit then reports false.
LibraryTable::Changes::Changes(LibraryTable& table) : m_table(table) {
    if (!table.m_db)
        return;
    m_transaction.emplace(*table.m_db);
    if (!m_transaction->begun())
        table.m_log.LogError(u"Не удалось начать изменение базы данных: "_s + table.m_db->lastError());
}

bool LibraryTable::Changes::commit() {
    if (!m_transaction)
        return true;
    if (!m_transaction->begun())
        return false;
    if (m_transaction->commit())
        return true;
    m_table.m_log.LogError(u"Не удалось сохранить изменения в базе данных: "_s + m_table.m_db->lastError());
    return false;
}

// Each play adds one to the held count for its ID and tries to write at once, waiting for a lock
// as usual.
void LibraryTable::countRotation(qint64 id) {
    ++m_heldRotations[id];
    writeHeldRotations(true);
}

int LibraryTable::heldRotations() const {
    int held = 0;
    for (const auto& [id, count] : m_heldRotations)
        held += count;
    return held;
}

// With wait false, the busy wait is set to 0 so that a lock makes the write fail at once; it is
// restored afterwards. For example, two held plays of ID 7 and one of ID 9 become RCount + 2 and
// RCount + 1 in one transaction. If either update fails, nothing is committed and both counts stay
// held.
bool LibraryTable::writeHeldRotations(bool wait) {
    if (m_heldRotations.empty()) {
        m_rotationRetry.stop();
        return true;
    }
    if (!m_db)
        return false;
    if (!wait)
        m_db->setBusyWait(0);
    bool written = false;
    int failure = SQLITE_OK;
    QString reason;
    {
        // All or none, so that no count is written twice.
        SqliteTransaction transaction(*m_db);
        written = transaction.begun();
        for (auto it = m_heldRotations.begin(); written && it != m_heldRotations.end(); ++it) {
            SqliteStatement& statement = m_db->cached(u"UPDATE Files SET RCount = RCount + ? WHERE ID = ?"_s);
            written = statement.bind(it->second).bind(it->first).run();
        }
        written = written && transaction.commit();
        if (!written) {
            failure = m_db->lastErrorCode();
            reason = m_db->lastError();
        }
    }
    if (!wait)
        m_db->setBusyWait(SqliteDatabase::kBusyWaitMs);

    if (written) {
        // The map is moved out and emptied before any signal, so handlers already see no held
        // counts.
        const auto ids = std::move(m_heldRotations);
        m_heldRotations.clear();
        m_rotationRetry.stop();
        for (const auto& [id, count] : ids)
            Q_EMIT rowChanged(id);
        if (m_toldHeld)
            m_log.LogEvent(u"Счётчики ротаций, ожидавшие записи, сохранены в базе данных"_s);
        m_toldHeld = false;
        return true;
    }
    // A failure keeps the retry timer running, but only the first failure in a run is logged and
    // signalled. m_toldHeld is cleared by the next success, and that success is logged.
    if (!m_rotationRetry.isActive())
        m_rotationRetry.start();
    if (!m_toldHeld) {
        m_toldHeld = true;
        const QString why = failure == SQLITE_BUSY || failure == SQLITE_LOCKED
                                ? u"база данных занята другой программой"_s
                            : failure == SQLITE_READONLY ? u"файл базы данных доступен только для чтения"_s
                                                         : reason;
        const QString text = u"Не удалось записать счётчик ротаций в базу данных ("_s + why +
                             u"). Счётчики сохранены и будут записаны, когда база данных станет доступна."_s;
        m_log.LogError(text);
        Q_EMIT rotationsHeld(text);
    }
    return false;
}

// The tag is written from the record holding the new value before the database update. The stored
// value is read back from the record, so whatever form setValue gives it is what gets saved.
bool LibraryTable::applyUserEdit(qint64 id, LibraryField field, const QVariant& value) {
    auto row = record(id);
    if (!row)
        return false;
    row->setValue(field, value);
    TagWriteBack(*row, field);
    return updateFields(id, {{field, row->value(field)}});
}
