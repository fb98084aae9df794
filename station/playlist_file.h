#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "services/text_files.h"
#include "station/playlist_entry.h"

// Playlist files (".mvpl"): the index of the entry on air on the first line, then one entry per line, its five
// fields each followed by "|"; "|" and line breaks inside a field are written as spaces (see singleLineField).
// Written as UTF-8 with CR LF line ends; read in UTF-8 or by byte-order mark.

struct PlaylistFileContent {
    std::optional<int> currentIndex;  // absent when the first line is not a number
    std::vector<PlaylistEntry> entries;
};

// Writes the file whole through a temporary file, so a failed save never loses the previous one; `error` then
// says why.
bool SavePlaylist(const QString& path, const std::vector<PlaylistEntry>& entries, int currentIndex,
                  QString* error = nullptr);

// Reads a file; empty when there is none, or when it is refused as text (`refusal` says why). Short lines give
// empty trailing fields, blank lines are skipped, and nothing else in a damaged file makes it fail.
std::optional<PlaylistFileContent> LoadPlaylist(const QString& path, TextRefusal* refusal = nullptr);

// An entry line, and back.
QString entryLine(const PlaylistEntry& entry);
PlaylistEntry parseEntryLine(const QString& line);
