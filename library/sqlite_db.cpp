/*
 * Wraps one SQLite connection. open() registers the case-folding functions marvolin_equal and
 * marvolin_contains and a locale collation. cached() keeps one prepared statement per SQL text,
 * and SqliteStatement binds values in order and steps rows while a single failure flag gates
 * further steps. SqliteTransaction brackets work in BEGIN IMMEDIATE or in a savepoint. A statement
 * from cached() must be finished before the same SQL is asked for again, because that same object
 * is reset.
 */
#include "library/sqlite_db.h"

#include <sqlite3.h>

#include <QCollator>
#include <QLocale>

#include <string>

namespace {

// A NULL argument gives a null QString; the byte count is read after the text call, so it is the
// UTF-8 length.
QString argumentText(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? QString::fromUtf8(text, sqlite3_value_bytes(value)) : QString();
}

// Lower-case UTF-8 for Latin and Cyrillic, with ё as е, straight on the bytes: the common case of this library needs no
// conversion to QString per row. False when the text holds other non-ASCII letters; the caller then folds it
// the general way.
bool foldLatinCyrillic(const unsigned char* text, int length, std::string& out) {
    out.clear();
    out.reserve(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        const unsigned char c = text[i];
        if (c < 0x80) {
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            continue;
        }
        // Only D0 and D1 lead bytes are handled. Any other non-ASCII byte, such as é (C3 A9), or a
        // lead byte cut off at the end, sends the caller to the general path.
        if ((c != 0xD0 && c != 0xD1) || i + 1 >= length)
            return false;
        // Decodes the two bytes to a code point. Ё (D0 81) gives 0x401, which moves by 0x50 to ё
        // 0x451, then becomes е 0x435 and is written back as D0 B5; А (D0 90) gives 0x410 and goes
        // to 0x430.
        int cp = ((c & 0x1F) << 6) | (text[i + 1] & 0x3F);
        if (cp >= 0x410 && cp <= 0x42F)
            cp += 0x20;
        else if (cp >= 0x400 && cp <= 0x40F)
            cp += 0x50;
        if (cp == 0x451)
            cp = 0x435;  // ё is searched as е, as Russian readers expect
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
        ++i;
    }
    return true;
}

// The needle is the same for every row of one statement: it is folded once and kept with the statement.
struct Needle {
    QString text;
    std::string folded;
    // False when the needle held a letter the byte fold does not handle; every row then takes the
    // general path.
    bool simple = false;
};

// Auxdata slot 1 belongs to argument 1, and SQLite keeps it across rows only while that argument
// is constant in the statement. A needle taken from a column is therefore folded again for each
// row.
const Needle& needle(sqlite3_context* context, sqlite3_value* value) {
    auto* kept = static_cast<Needle*>(sqlite3_get_auxdata(context, 1));
    if (kept)
        return *kept;
    auto* made = new Needle;
    made->text = argumentText(value);
    made->simple = foldLatinCyrillic(sqlite3_value_text(value), sqlite3_value_bytes(value), made->folded);
    sqlite3_set_auxdata(context, 1, made, [](void* p) { delete static_cast<Needle*>(p); });
    // SQLite may free the value at once instead of keeping it, running its deleter, so it is read
    // back rather than used directly.
    kept = static_cast<Needle*>(sqlite3_get_auxdata(context, 1));
    if (kept)
        return *kept;
    // When SQLite did not keep it, a per-thread needle serves this call, and the next call on the
    // thread overwrites it.
    static thread_local Needle fallback;
    fallback.text = argumentText(value);
    fallback.simple = foldLatinCyrillic(sqlite3_value_text(value), sqlite3_value_bytes(value), fallback.folded);
    return fallback;
}

// Ё and ё as Е and е, for the general way.
QString withoutYo(QString text) {
    return text.replace(u'ё', u'е').replace(u'Ё', u'Е');
}

// Letter case is ignored in every alphabet, and ё matches е, the same way for equality and for the search.
template <typename Simple, typename General>
void compareIgnoringCase(sqlite3_context* context, sqlite3_value** values, Simple simple, General general) {
    const Needle& n = needle(context, values[1]);
    // Reused per thread, so folding a row's text allocates only when the text outgrows the buffer.
    thread_local std::string folded;
    // The byte fold is used only when both sides fold. Otherwise both go through withoutYo and
    // Qt's case-insensitive comparison.
    if (n.simple && foldLatinCyrillic(sqlite3_value_text(values[0]), sqlite3_value_bytes(values[0]), folded))
        sqlite3_result_int(context, simple(folded, n.folded));
    else
        sqlite3_result_int(context, general(withoutYo(argumentText(values[0])), withoutYo(n.text)));
}

void equalIgnoringCase(sqlite3_context* context, int, sqlite3_value** values) {
    compareIgnoringCase(
        context, values, [](const std::string& a, const std::string& b) { return a == b; },
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; });
}

void containsIgnoringCase(sqlite3_context* context, int, sqlite3_value** values) {
    compareIgnoringCase(
        context, values, [](const std::string& a, const std::string& b) { return a.find(b) != std::string::npos; },
        [](const QString& a, const QString& b) { return a.contains(b, Qt::CaseInsensitive); });
}

int localeOrder(void* collator, int lengthA, const void* a, int lengthB, const void* b) {
    return static_cast<QCollator*>(collator)->compare(QString::fromUtf8(static_cast<const char*>(a), lengthA),
                                                      QString::fromUtf8(static_cast<const char*>(b), lengthB));
}

void registerFunctions(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "marvolin_equal", 2, flags, nullptr, equalIgnoringCase, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "marvolin_contains", 2, flags, nullptr, containsIgnoringCase, nullptr, nullptr,
                               nullptr);
    // The connection owns the collator: SQLite calls the deleter when the collation is replaced or
    // the connection closes. The locale is fixed when the database is opened.
    auto* collator = new QCollator(QLocale::system());
    collator->setCaseSensitivity(Qt::CaseInsensitive);
    sqlite3_create_collation_v2(db, "marvolin_locale", SQLITE_UTF8, collator, localeOrder,
                                [](void* p) { delete static_cast<QCollator*>(p); });
}

}  // namespace

std::unique_ptr<SqliteDatabase> SqliteDatabase::open(const QString& path, QString* error) {
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyWaitMs);
    registerFunctions(db);
    return std::unique_ptr<SqliteDatabase>(new SqliteDatabase(db));
}

SqliteDatabase::~SqliteDatabase() {
    // The statements are finalized before the connection is closed.
    m_cache.clear();
    sqlite3_close_v2(m_db);
}

// A shared_ptr holds each statement, so the returned reference stays valid when the hash grows. A
// reused statement is reset and its bindings cleared. A statement that failed to prepare stays
// cached and stays invalid.
SqliteStatement& SqliteDatabase::cached(const QString& sql) {
    auto& statement = m_cache[sql];
    if (!statement)
        statement = std::make_shared<SqliteStatement>(*this, sql);
    else
        statement->reset();
    return *statement;
}

bool SqliteDatabase::exec(const char* sql) {
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

QString SqliteDatabase::lastError() const {
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

int SqliteDatabase::lastErrorCode() const {
    // Strips extended codes to the primary one: SQLITE_BUSY_SNAPSHOT (517) & 0xFF = 5,
    // SQLITE_BUSY.
    return sqlite3_errcode(m_db) & 0xFF;
}

void SqliteDatabase::setBusyWait(int milliseconds) {
    sqlite3_busy_timeout(m_db, milliseconds);
}

SqliteStatement::SqliteStatement(SqliteDatabase& db, const QString& sql) {
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db.handle(), text.constData(), static_cast<int>(text.size()), &m_stmt, nullptr) !=
        SQLITE_OK) {
        // With m_ok false, next() and run() fail without touching SQLite.
        m_stmt = nullptr;
        m_ok = false;
    }
}

void SqliteStatement::reset() {
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_ok = true;
    }
    // Parameters are 1-based, so the next bind() fills the first one again.
    m_nextBind = 1;
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_stmt);
}

SqliteStatement& SqliteStatement::bind(const QVariant& value) {
    if (!m_stmt)
        return *this;
    const int at = m_nextBind++;
    int rc = SQLITE_OK;
    switch (value.typeId()) {
        // Only an invalid QVariant binds NULL; a null QString takes the text branch and binds
        // empty text.
        case QMetaType::UnknownType:
            rc = sqlite3_bind_null(m_stmt, at);
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(m_stmt, at, value.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(m_stmt, at, value.toDouble());
            break;
        // Any type not listed above, unsigned 64-bit values and dates among them, binds as its
        // toString() text.
        default: {
            const QByteArray text = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since `text` dies at the end of this
            // block.
            rc = sqlite3_bind_text(m_stmt, at, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            break;
        }
    }
    // One failed bind keeps m_ok false until reset(), so the statement is never stepped with a
    // value missing.
    m_ok = m_ok && rc == SQLITE_OK;
    return *this;
}

bool SqliteStatement::next() {
    if (!m_stmt || !m_ok)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    // SQLITE_DONE is a clean end; any other code, busy or a constraint for example, leaves m_ok
    // false until reset().
    m_ok = rc == SQLITE_DONE;
    return false;
}

bool SqliteStatement::run() {
    // Takes only one step: a statement that returns rows reports true after its first row.
    next();
    return m_ok;
}

QVariant SqliteStatement::value(int column) const {
    // The stored type picks the variant: integers come back as qint64, and text and BLOBs both
    // come back as text.
    switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_INTEGER:
            return QVariant::fromValue<qint64>(sqlite3_column_int64(m_stmt, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(m_stmt, column);
        case SQLITE_NULL:
            return {};
        default:
            return text(column);
    }
}

qint64 SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

QString SqliteStatement::text(int column) const {
    const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return chars ? QString::fromUtf8(chars, sqlite3_column_bytes(m_stmt, column)) : QString();
}

int SqliteStatement::columnCount() const {
    return sqlite3_column_count(m_stmt);
}

bool SqliteDatabase::readOnly() const {
    return sqlite3_db_readonly(m_db, "main") == 1;
}

bool SqliteDatabase::inTransaction() const {
    // Autocommit is off while a BEGIN or a savepoint is open.
    return sqlite3_get_autocommit(m_db) == 0;
}

SqliteTransaction::SqliteTransaction(SqliteDatabase& db)
    : m_db(db), m_nested(db.inTransaction()), m_open(db.exec(m_nested ? "SAVEPOINT nested" : "BEGIN IMMEDIATE")) {}

SqliteTransaction::~SqliteTransaction() {
    if (!m_open)
        return;
    if (m_nested) {
        // ROLLBACK TO undoes the savepoint's changes but keeps it open, so RELEASE is needed to
        // remove it.
        m_db.exec("ROLLBACK TO nested");
        m_db.exec("RELEASE nested");
    } else {
        m_db.exec("ROLLBACK");
    }
}

bool SqliteTransaction::commit() {
    if (!m_open)
        return false;
    // Cleared first, so the destructor never rolls back after a commit attempt, whether it worked
    // or not.
    m_open = false;
    if (m_db.exec(m_nested ? "RELEASE nested" : "COMMIT"))
        return true;
    // A commit that failed leaves the transaction open: end it, so the connection stays usable.
    if (!m_nested && m_db.inTransaction())
        m_db.exec("ROLLBACK");
    return false;
}
