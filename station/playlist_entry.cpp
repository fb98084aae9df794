#include "station/playlist_entry.h"

#include "library/track_record.h"

int PlaylistEntry::seconds() const {
    bool ok = false;
    const int value = durationSeconds.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString FormatSeconds(qint64 seconds) {
    return QString::asprintf("%lld:%02lld", seconds / 60, seconds % 60);
}

PlaylistEntry entryFromRecord(const TrackRecord& record) {
    return {record.File, record.Artist, record.Title, FormatSeconds(record.Duration), QString::number(record.Duration)};
}
