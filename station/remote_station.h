#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// What the remote control shows of the station and what it may do to it. The station's side answers on the GUI
// thread; a command that no longer fits (the list changed since the page was shown) does nothing and says so.
class RemoteStation {
public:
    struct Entry {
        int index = 0;
        QString file;
        QString text;  // "artist - title"
        bool onAir = false;
    };
    struct View {
        bool onAir = false;
        bool paused = false;
        bool stopAfterTrack = false;
        std::vector<Entry> entries;  // the on-air list around the entry on air
        QStringList listeners;       // "address:port"
    };
    struct Found {
        qint64 id = 0;
        QString text;
    };

    virtual ~RemoteStation() = default;

    virtual View view() const = 0;
    // Library tracks whose artist or title holds the text.
    virtual std::vector<Found> find(const QString& text) const = 0;

    // Each returns what it did, for the log and the operator, or an empty text when it could not.
    virtual QString next() = 0;
    virtual QString pauseOrResume() = 0;
    virtual QString stopAfterTrack() = 0;
    virtual QString playNext(int index, const QString& file) = 0;
    virtual QString putNext(qint64 trackId) = 0;
    virtual QString kick(const QString& client) = 0;
};
