#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "station/playlist_entry.h"
#include "station/schedule_entry.h"

// What a schedule entry plays when it fires: from a folder one of its files, in turn by name and never the same
// twice in a row while it holds two; from a playlist file (M3U, M3U8, PLS or the program's own) all of its
// entries; from "preset:NAME" one track chosen by the auto-fill's rotation rules. The entries are marked as the
// schedule's; a file's title is kept only where a tag gives it, so that the stream names the station instead.
// GUI thread.
class ScheduleSources {
public:
    // One track of the named filter preset by the rotation rules; none when it has no playable track.
    using PresetPick = std::function<std::optional<PlaylistEntry>(const QString& preset)>;

    explicit ScheduleSources(PresetPick pick);

    // Empty, with `problem` saying why in Russian, when the source gives nothing to play.
    std::vector<PlaylistEntry> entriesOf(const ScheduleEntry& entry, QString* problem);

private:
    std::vector<PlaylistEntry> fromFolder(const QString& folder, QString* problem);
    std::vector<PlaylistEntry> fromPlaylist(const QString& path, QString* problem);

    PresetPick m_pick;
    QHash<QString, QString> m_lastOfFolder;  // folder → the file it gave last
};

// A schedule's entry for a file, from its tags where it has them.
PlaylistEntry scheduledFileEntry(const QString& file);
