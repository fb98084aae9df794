#pragma once

#include <QString>

#include "library/track_record.h"

// What put an entry on the on-air list; the play history keeps it with each airing.
enum class EntryOrigin {
    Operator,
    AutoFill,
    Schedule,
};
// The history's word for an origin: "operator", "autofill", "schedule".
QString originKey(EntryOrigin origin);

// One entry of the on-air list: five texts, as the list shows them and playlist files keep them.
struct PlaylistEntry {
    QString file;
    QString artist;
    QString title;
    QString durationText;                        // FormatSeconds of the duration
    QString durationSeconds;                     // whole seconds as decimal text
    EntryOrigin origin = EntryOrigin::Operator;  // not kept by playlist files

    bool operator==(const PlaylistEntry&) const = default;

    // The duration in seconds; 0 when the text is empty or not a number.
    int seconds() const;
};

PlaylistEntry entryFromRecord(const TrackRecord& record);

// The artist and title the station shows and announces for an entry: its own, or where it has no title (an old
// row, a foreign playlist), those its file's name gives; the import's placeholder "-" counts as none.
struct AirNames {
    QString artist;
    QString title;

    // "Artist - Title", or the title alone where there is no artist.
    QString text() const;
};
AirNames airNames(const PlaylistEntry& entry);
