/*
 * Builds on-air entries from library records and works out the artist and title shown for an
 * entry.
 */
#include "station/playlist_entry.h"

#include "library/file_name_fields.h"
#include "services/time_format.h"

using namespace Qt::StringLiterals;

int PlaylistEntry::seconds() const {
    bool ok = false;
    // Blanks around the text are ignored: " 245 " gives 245, while empty text or "abc" gives 0.
    const int value = durationSeconds.trimmed().toInt(&ok);
    return ok ? value : 0;
}

PlaylistEntry entryFromRecord(const TrackRecord& record) {
    return {record.File, record.Artist, record.Title, FormatSeconds(record.Duration), QString::number(record.Duration)};
}

QString AirNames::text() const {
    return artist.isEmpty() ? title : artist + u" - "_s + title;
}

AirNames airNames(const PlaylistEntry& entry) {
    // An artist of "-" becomes empty before fillNamesFromFileName is given the names and the
    // entry's file.
    AirNames names{entry.artist.trimmed() == u"-"_s ? QString() : entry.artist, entry.title};
    fillNamesFromFileName(names.artist, names.title, entry.file);
    return names;
}
