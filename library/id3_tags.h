#pragma once

#include <QString>

#include <optional>

#include "library/tag_text.h"
#include "library/track_record.h"

namespace TagLib::ID3v1 {
class Tag;
}
namespace TagLib::ID3v2 {
class Tag;
}

// What the library reads from an MP3 file's tags and MPEG stream, and what it writes back into its ID3v2 tag.
// ID3v1 is only ever read.

// Artist from TPE1 (first entry, or the first two joined by "/"), or TPE2 when TPE1 is empty; cleaned.
// Empty when `tag` is null.
QString ReadTagArtist(const TagLib::ID3v2::Tag* tag, const TagTextCleaner& cleaner);
// TIT2, cleaned; empty when `tag` is null.
QString ReadTagTitle(const TagLib::ID3v2::Tag* tag, const TagTextCleaner& cleaner);
// The ID3v1 song name, cleaned; empty when `tag` is null.
QString ReadTagTitleV1(const TagLib::ID3v1::Tag* tag, const TagTextCleaner& cleaner);

// TPE2 becomes the whole text and TPE1 its parts between "/" (the whole text when it holds "http://").
void WriteTagArtist(const QString& text, TagLib::ID3v2::Tag* tag);
void WriteTagTitle(const QString& text, TagLib::ID3v2::Tag* tag);

// The library fields a file provides.
struct FileTags {
    // Each from ID3v2, else from ID3v1; a file without a title takes its title (and a missing artist) from its name.
    QString artist;
    QString title;
    QString album;
    QString genre;  // every TCON entry followed by CR LF
    int year = 0;
    int duration = 0;          // whole seconds the stream plays
    int bitrate = 0;           // kbit/s
    bool titleTagged = false;  // the title came from a tag, not from the file's name
};

struct TagReadResult {
    std::optional<FileTags> tags;  // empty when the file cannot be read as MP3
    QString error;                 // why
};

// A TCON entry as a name: numeric references ("17", "(17)") name ID3v1 genres; other entries stay as they are.
QString genreName(const QString& entry);

// Reads the tags and the MPEG stream; empty with `error` saying why (in Russian) when the file is empty, holds no
// MP3 audio or cannot be read.
std::optional<FileTags> readFileTags(const QString& path, const TagTextCleaner& cleaner, QString* error = nullptr);

// Writes `field` of `record` into the ID3v2 tag of the record's file, keeping the tag's version and leaving
// ID3v1 untouched: artist and title by the rules above, album, year, and genre as a further TCON entry.
// Other fields write nothing. False when the file could not be written.
bool writeTagField(const TrackRecord& record, LibraryField field);

// Mirrors a field the user changed into the file's tag before the row is stored; a failure (file read-only, in
// use, missing) is ignored and the row and the tag then disagree.
void TagWriteBack(const TrackRecord& record, LibraryField field);
