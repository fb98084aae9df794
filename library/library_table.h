#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "library/filter_condition.h"
#include "library/sqlite_db.h"
#include "library/track_record.h"

class EventLog;
class SqliteDatabase;
class SqliteStatement;

// The library's table object over `Files` in the database file: open for the whole run, with a current record,
// a filter (condition and on/off flag) and a sort that survive reopening. It keeps the row keys in the current
// order; the rows themselves are read on demand. Every change is stored at once. GUI thread.
class LibraryTable : public QObject {
    Q_OBJECT
public:
    // How often held rotation counts are tried again; a try never waits for the lock.
    static constexpr std::chrono::milliseconds kRotationRetry{2000};

    LibraryTable(QString databasePath, EventLog& log, QObject* parent = nullptr);
    ~LibraryTable() override;

    void OpenLibrary();
    void CloseLibrary();
    bool isOpen() const { return m_db != nullptr; }
    // The open connection, for the station's play history and pool queries; null while closed. GUI thread.
    SqliteDatabase* database() const { return m_db.get(); }

    // Announces "Файлов: " and the number of rows under the filter.
    void UpdateLibraryStatus();

    // Moves the current record to the first row, in the current filter and sort order, whose File is `path`.
    bool LocateTrack(const QString& path);
    // The ID of the row LocateTrack would find, without moving the current record.
    std::optional<qint64> LookupTrackID(const QString& path) const;

    void setFilter(const FilterCondition& condition);
    // The condition and the flag together, with one reading of the rows.
    void applyFilter(const FilterCondition& condition, bool filtered);
    void setFiltered(bool on);
    void setSort(std::optional<LibrarySort> sort);
    const FilterCondition& filter() const { return m_filter; }
    bool filtered() const { return m_filtered; }
    std::optional<LibrarySort> sort() const { return m_sort; }

    // Rows in the current order.
    int recordCount() const { return static_cast<int>(m_ids.size()); }
    qint64 idAt(int row) const { return m_ids[static_cast<size_t>(row)]; }
    int rowOf(qint64 id) const;
    std::vector<TrackRecord> records(std::span<const qint64> ids) const;
    std::optional<TrackRecord> record(qint64 id) const;
    // At most `most` rows that meet the condition, whatever the grid's filter, in ID order.
    std::vector<TrackRecord> findRecords(const FilterCondition& condition, int most) const;
    // Only the File of each row, for the sweeps, in the database's order.
    std::vector<std::pair<qint64, QString>> files(std::span<const qint64> ids) const;

    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row);
    std::optional<TrackRecord> currentRecord() const;

    // Appends a row (its ID is given by the database) and returns the ID; the order is re-read by refresh().
    std::optional<qint64> appendRecord(const TrackRecord& record);
    // A change the program makes by itself: stored at once, no tags written.
    bool updateFields(qint64 id, const std::vector<std::pair<LibraryField, QVariant>>& values);
    // Counts a rotation of a row (the station put its track on air). A count the database cannot take now
    // (another program holds its lock, or the file is read-only) is held and written as soon as the database
    // takes it, also after a reopening; the first held count is logged and announced, once until they are written.
    void countRotation(qint64 id);
    // Rotations counted and not written yet.
    int heldRotations() const;

    // A change the user made to one field: the field goes into the file's tag first (TagWriteBack), then the
    // row is stored, whether or not the tag could be written.
    bool applyUserEdit(qint64 id, LibraryField field, const QVariant& value);

    // A batch of changes stored as one transaction (a savepoint of an enclosing one): commit() keeps them,
    // leaving the scope without it undoes them. A failed start or commit is written to Errors.txt.
    class Changes {
    public:
        explicit Changes(LibraryTable& table);
        bool commit();

    private:
        LibraryTable& m_table;
        std::optional<SqliteTransaction> m_transaction;
    };
    // Deletes one row; the order is re-read by refresh().
    bool deleteRecord(qint64 id);
    // Runs `work` as one batch of changes and stores what it did, also when it stopped early; changes made
    // meanwhile (events handled during a long sweep) join it. False, with nothing stored, when the batch could
    // not be begun or committed.
    bool storeTogether(const std::function<void()>& work);

    // Reads the row order again (after rows were added or removed, or the filter or sort changed).
    void refresh();

    // The loudness analysis' view of a file: its first row by ID, whatever the filter.
    struct FileLoudness {
        qint64 id = 0;
        std::optional<double> loudness;  // LUFS
        double truePeak = 0;             // dBTP, with a loudness
        double range = 0;                // LU, with a loudness
        bool pending = false;            // neither measured nor found unmeasurable yet
    };
    std::optional<FileLoudness> loudnessOf(const QString& path) const;
    // The rows to measure: those neither measured nor found unmeasurable, or with `all` every row; in ID order.
    std::vector<std::pair<qint64, QString>> rowsToMeasure(bool all) const;
    // Rows whose figures another connection stored: their views read them again.
    void measuredElsewhere(qint64 id) { Q_EMIT rowChanged(id); }

Q_SIGNALS:
    void rowsReset();
    // The database was (re)opened.
    void opened();
    void rowChanged(qint64 id);
    void currentRowChanged(int row);
    void statusChanged(const QString& text);
    // Rotation counts could not be written and are held; the text says why, for the operator.
    void rotationsHeld(const QString& text);

private:
    QString whereClause() const;
    QString orderClause() const;
    void bindFilter(SqliteStatement& statement) const;
    // Writes the held rotation counts, waiting for a lock a short while only when `wait`. False when they are
    // still held.
    bool writeHeldRotations(bool wait);

    QString m_path;
    EventLog& m_log;
    std::unique_ptr<SqliteDatabase> m_db;
    bool m_measuredColumns = false;  // the file has the loudness columns
    FilterCondition m_filter;
    bool m_filtered = false;
    std::optional<LibrarySort> m_sort;
    std::vector<qint64> m_ids;
    mutable QHash<qint64, int> m_rowOfId;
    int m_currentRow = -1;
    std::map<qint64, int> m_heldRotations;  // row ID → rotations not written yet
    bool m_toldHeld = false;
    QTimer m_rotationRetry;
};
