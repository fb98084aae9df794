#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "services/text_files.h"
#include "station/playlist_entry.h"

// Playlists of other players: M3U and M3U8 (extended, "#EXTINF:seconds,artist - title") and PLS. Written as
// UTF-8 with CR LF line ends; files inside the list's folder are named relative to it. Read in UTF-8 or by
// byte-order mark; relative names are resolved against the list's folder.
enum class PlaylistFormat {
    Mvpl,
    M3u,
    Pls,
};

// By the file's extension: ".m3u" and ".m3u8" are M3U, ".pls" is PLS, anything else is the program's own.
PlaylistFormat playlistFormatOf(const QString& path);

bool saveForeignPlaylist(const QString& path, const std::vector<PlaylistEntry>& entries, QString* error = nullptr);

struct ForeignPlaylist {
    std::vector<PlaylistEntry> entries;  // files that exist, with what the list tells of them
    QStringList missing;                 // names, as the list gives them, that are no existing file
};
// Empty when the file cannot be read, or is refused as text (`refusal` says why).
std::optional<ForeignPlaylist> loadForeignPlaylist(const QString& path, TextRefusal* refusal = nullptr);
