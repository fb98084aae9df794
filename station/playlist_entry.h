#pragma once

#include <QString>

struct TrackRecord;

// One entry of the on-air list: five texts, as the list shows them and playlist files keep them.
struct PlaylistEntry {
    QString file;
    QString artist;
    QString title;
    QString durationText;     // FormatSeconds of the duration
    QString durationSeconds;  // whole seconds as decimal text

    bool operator==(const PlaylistEntry&) const = default;

    // The duration in seconds; 0 when the text is empty or not a number.
    int seconds() const;
};

// Minutes (not limited to 59) and two-digit seconds: 59 gives "0:59", 3725 gives "62:05".
QString FormatSeconds(qint64 seconds);

PlaylistEntry entryFromRecord(const TrackRecord& record);
