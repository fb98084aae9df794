#pragma once

#include <QString>
#include <QVariant>

#include <QHash>

#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;
class SqliteStatement;

// A thin owner of one SQLite connection and its prepared statements. Values are always bound, never spliced
// into the statement text. One thread per connection.
class SqliteDatabase {
public:
    // How long a statement waits for another program's lock before it fails as busy: short, as the GUI thread
    // waits, and an end of the program asked for meanwhile with it.
    static constexpr int kBusyWaitMs = 250;

    // Opens an existing file for reading and writing; never creates it. Empty with `error` set on failure.
    static std::unique_ptr<SqliteDatabase> open(const QString& path, QString* error);
    ~SqliteDatabase();

    // Runs statements that take no values (pragmas, transaction control).
    bool exec(const char* sql);
    // A statement prepared once and kept for the connection's life, reset for a new run.
    SqliteStatement& cached(const QString& sql);
    QString lastError() const;
    // The primary result code of the last failure (SQLITE_BUSY, SQLITE_READONLY, …).
    int lastErrorCode() const;
    // Sets the busy wait; 0 fails at once.
    void setBusyWait(int milliseconds);
    // Whether the file could only be opened for reading (its mode, an immutable file, a read-only mount).
    bool readOnly() const;
    // Whether a transaction is open on the connection.
    bool inTransaction() const;
    sqlite3* handle() const { return m_db; }

private:
    explicit SqliteDatabase(sqlite3* db) : m_db(db) {}
    sqlite3* m_db;
    QHash<QString, std::shared_ptr<SqliteStatement>> m_cache;
};

class SqliteStatement {
public:
    SqliteStatement(SqliteDatabase& db, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool isValid() const { return m_stmt != nullptr; }
    // Makes the statement ready to run again with new values.
    void reset();
    // Binds in order: null, integers, doubles and text by the variant's type.
    SqliteStatement& bind(const QVariant& value);
    // Advances to the next row; false at the end or on an error (see ok()).
    bool next();
    // Runs a statement that returns no rows.
    bool run();
    bool ok() const { return m_ok; }

    QVariant value(int column) const;
    qint64 integer(int column) const;
    QString text(int column) const;
    int columnCount() const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_nextBind = 1;
    bool m_ok = true;
};

// A scoped transaction: commit() stores its changes, and leaving the scope without it rolls them back, whatever
// the way out. Inside another transaction it is a savepoint of that one. begun() and commit() say whether they
// worked; the connection's lastError() says why not.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDatabase& db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    bool begun() const { return m_open; }
    bool commit();

private:
    SqliteDatabase& m_db;
    const bool m_nested;
    bool m_open;
};
