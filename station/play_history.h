#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <deque>
#include <optional>
#include <vector>

#include "station/air_clock.h"
#include "station/playlist_entry.h"

class EventLog;
class LibraryTable;

// One airing of the play history.
struct HistoryRow {
    qint64 id = 0;                 // the row of `History`; 0 where it could not be stored
    std::optional<qint64> fileId;  // the library row, where the file has one
    QString file;
    QString artist;
    QString title;
    QDateTime started;                // UTC
    std::optional<int> heardSeconds;  // empty while on air
    EntryOrigin source = EntryOrigin::Operator;
};

// The play history in the library's `History` table: each track that goes to air is written as it starts, and
// how long it was heard when the next starts or the air stops. It keeps in memory when each artist and each track
// was last heard, built from the table once when the library opens and updated with every airing, so the
// rotation rules never scan the table. GUI thread.
class PlayHistory : public QObject {
    Q_OBJECT
public:
    // How many airings recent() can give.
    static constexpr int kRecentKept = 50;

    PlayHistory(LibraryTable& library, EventLog& log, AirClock clock, QObject* parent = nullptr);

    // A track went to air now; the one before it ends now.
    void started(const PlaylistEntry& entry, std::optional<qint64> fileId);
    // The air stopped: the track on air ends now.
    void ended();

    // The newest `count` airings, newest first.
    std::vector<HistoryRow> recent(int count) const;

    // When a folded artist (see creditedArtists) or a track (trackKey) was last heard, in seconds since the epoch.
    const QHash<QString, qint64>& artistsHeard() const { return m_artistsHeard; }
    const QHash<QString, qint64>& tracksHeard() const { return m_tracksHeard; }
    // A track as the title rule knows it: the same artist and title, whatever the file.
    static QString trackKey(const QString& artist, const QString& title);

    const AirClock& clock() const { return m_clock; }

Q_SIGNALS:
    // A track went to air and the last-heard times hold it.
    void recorded(const HistoryRow& row);
    // The last-heard times were read again from the table (the library opened).
    void reloaded();

private:
    void load();
    void remember(const QString& artist, const QString& title, qint64 when);

    LibraryTable& m_library;
    EventLog& m_log;
    AirClock m_clock;
    std::deque<HistoryRow> m_recent;  // newest last
    bool m_onAir = false;             // the newest row is still on air
    QHash<QString, qint64> m_artistsHeard;
    QHash<QString, qint64> m_tracksHeard;
};
