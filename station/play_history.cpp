/*
 * Records what went on air in the History table of the library database and keeps in memory the
 * most recent rows and the last time each artist and each track was heard. load rebuilds all of
 * this from the table whenever the library opens. started closes the previous row through ended,
 * inserts the new one and remembers its names. ended stores how long the row stayed on air. When
 * the database is missing or read-only, rows are still kept in memory with id 0 and are never
 * written.
 */
#include "station/play_history.h"

#include <QTimeZone>

#include <algorithm>

#include "library/library_table.h"
#include "library/sqlite_db.h"
#include "services/event_log.h"
#include "station/artist_credit.h"

using namespace Qt::StringLiterals;

namespace {

// SQLite's own form of a UTC time, so its date functions read the column.
const QString kTimeFormat = u"yyyy-MM-dd HH:mm:ss"_s;

QString storedUtc(const QDateTime& when) {
    return when.toUTC().toString(kTimeFormat);
}

// fromString reads the text as local time, and setting UTC afterwards reinterprets the same clock
// reading as UTC rather than shifting it.
QDateTime readUtc(const QString& text) {
    QDateTime when = QDateTime::fromString(text, kTimeFormat);
    when.setTimeZone(QTimeZone::utc());
    return when;
}

// Unknown or empty keys fall back to Operator.
EntryOrigin originOf(const QString& key) {
    for (EntryOrigin origin : {EntryOrigin::AutoFill, EntryOrigin::Schedule})
        if (key == originKey(origin))
            return origin;
    return EntryOrigin::Operator;
}

}  // namespace

PlayHistory::PlayHistory(LibraryTable& library, EventLog& log, AirClock clock, QObject* parent)
    : QObject(parent), m_library(library), m_log(log), m_clock(std::move(clock)) {
    connect(&m_library, &LibraryTable::opened, this, &PlayHistory::load);
    load();
}

QString PlayHistory::trackKey(const QString& artist, const QString& title) {
    // The \x1f separator keeps pairs such as "ab"+"c" and "a"+"bc" from giving the same key.
    return foldedName(artist) + u'\x1f' + foldedName(title);
}

// Each credited artist and the track keep the latest time they were heard, so rows arriving out of
// time order never move a time back.
void PlayHistory::remember(const QString& artist, const QString& title, qint64 when) {
    for (const QString& name : creditedArtists(artist)) {
        qint64& heard = m_artistsHeard[name];
        heard = std::max(heard, when);
    }
    qint64& heard = m_tracksHeard[trackKey(artist, title)];
    heard = std::max(heard, when);
}

void PlayHistory::load() {
    m_artistsHeard.clear();
    m_tracksHeard.clear();
    m_recent.clear();
    // Cleared so that ended() does not update a row that was open before the reload.
    m_onAir = false;
    if (SqliteDatabase* db = m_library.database()) {
        SqliteStatement rows(*db,
                             u"SELECT ID, FileID, File, Artist, Title, Started, Heard, Source FROM History "
                             u"ORDER BY ID"_s);
        while (rows.next()) {
            HistoryRow row{
                rows.integer(0),
                rows.value(1).isNull() ? std::nullopt : std::optional<qint64>(rows.integer(1)),
                rows.text(2),
                rows.text(3),
                rows.text(4),
                readUtc(rows.text(5)),
                rows.value(6).isNull() ? std::nullopt : std::optional<int>(static_cast<int>(rows.integer(6))),
                originOf(rows.text(7))};
            remember(row.artist, row.title, row.started.toSecsSinceEpoch());
            m_recent.push_back(std::move(row));
            // Only the last kRecentKept rows stay in the deque; older ones survive only in the
            // heard-time maps.
            if (m_recent.size() > kRecentKept)
                m_recent.pop_front();
        }
    }
    Q_EMIT reloaded();
}

void PlayHistory::started(const PlaylistEntry& entry, std::optional<qint64> fileId) {
    // Closing the previous row first means at most one row is open at a time.
    ended();
    const AirNames names = airNames(entry);
    HistoryRow row{0, fileId, entry.file, names.artist, names.title, m_clock().toUTC(), std::nullopt, entry.origin};
    if (SqliteDatabase* db = m_library.database(); db && !db->readOnly()) {
        SqliteStatement& insert = db->cached(
            u"INSERT INTO History (FileID, File, Artist, Title, Started, Source) VALUES (?, ?, ?, ?, ?, ?) "
            u"RETURNING ID"_s);
        insert.bind(fileId ? QVariant(*fileId) : QVariant())
            .bind(row.file)
            .bind(row.artist)
            .bind(row.title)
            .bind(storedUtc(row.started))
            .bind(originKey(row.source));
        if (insert.next())
            row.id = insert.integer(0);
        insert.reset();
        // An id of 0 after the insert means nothing was returned, which is logged as a failed
        // write. The row is still kept in memory below.
        if (row.id == 0)
            m_log.LogError(u"Не удалось записать историю эфира: "_s + db->lastError());
    }
    remember(row.artist, row.title, row.started.toSecsSinceEpoch());
    m_recent.push_back(row);
    if (m_recent.size() > kRecentKept)
        m_recent.pop_front();
    m_onAir = true;
    Q_EMIT recorded(row);
}

void PlayHistory::ended() {
    if (!m_onAir || m_recent.empty())
        return;
    m_onAir = false;
    HistoryRow& row = m_recent.back();
    // Whole seconds from start to now, clamped at zero if the clock went back. A start at 12:00:00
    // and an end at 12:03:30 give 210.
    row.heardSeconds = static_cast<int>(std::max<qint64>(0, row.started.secsTo(m_clock())));
    SqliteDatabase* db = m_library.database();
    // The in-memory row keeps its heard time even when it cannot be written.
    if (row.id == 0 || !db || db->readOnly())
        return;
    SqliteStatement& update = db->cached(u"UPDATE History SET Heard = ? WHERE ID = ?"_s);
    if (!update.bind(*row.heardSeconds).bind(row.id).run())
        m_log.LogError(u"Не удалось записать историю эфира: "_s + db->lastError());
}

std::vector<HistoryRow> PlayHistory::recent(int count) const {
    std::vector<HistoryRow> rows;
    // Newest rows come first, and at most count of them are returned; a count of zero or less
    // returns none.
    for (auto it = m_recent.rbegin(); it != m_recent.rend() && static_cast<int>(rows.size()) < count; ++it)
        rows.push_back(*it);
    return rows;
}
