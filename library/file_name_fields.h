#pragma once

#include <QString>

#include <optional>

#include "library/track_record.h"

// Artist and title taken from a file's name ("Artist - Title.mp3"), as the grid's menu "Заменить ID3 данные
// ячейки на" offers them. The separators, tested in this order: hyphen-minus, en dash, em dash.

// The captions of the menu's items for a file name (with extension) under the grid column of `field`; an empty
// optional hides the item (or, for the fourth, keeps its caption).
struct FileNameCaptions {
    std::optional<QString> fromSeparator;   // the part before (Artist) or after (Title) the separator
    std::optional<QString> withSpaces;      // the same with "_" made spaces
    std::optional<QString> wholeName;       // the name without ".mp3"
    std::optional<QString> artistAndTitle;  // the same, split by the default item
};
FileNameCaptions fileNameCaptions(const QString& fileName, std::optional<LibraryField> field);

// The default item: for each separator in turn, the text before its first occurrence becomes the artist and
// the rest goes on; what is left is the title. Nothing is trimmed. No separator: no artist.
struct ArtistAndTitle {
    std::optional<QString> artist;
    QString title;
};
ArtistAndTitle splitArtistAndTitle(const QString& caption);

// The names a file's name gives where its tags give no title: "Artist - Title.mp3" gives both (the dash may be
// an en or em dash, always between spaces); any other name gives the title alone, the name without extension.
ArtistAndTitle namesFromFileName(const QString& path);

// Where `title` is missing (empty, or the import's placeholder "-"), the file's name gives it, and the artist
// too where that is missing as well.
void fillNamesFromFileName(QString& artist, QString& title, const QString& path);
