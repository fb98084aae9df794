#pragma once

#include <QString>

#include <functional>

#include <taglib/id3v2.h>

namespace TagLib::ID3v2 {
class Tag;
}

// Changes a file's ID3v2 tag and gives the version to save it in.
using TagEdit = std::function<TagLib::ID3v2::Version(TagLib::ID3v2::Tag* tag)>;

// Writes an edited ID3v2 tag into an MP3 file so that nothing (the program killed, a full disk) can leave the
// audio damaged. A tag that takes exactly the room of the old one is written over it in place; any other is
// written into a copy beside the file, which replaces the file only once its size proves every byte written and
// it is on the disk. A file without a tag gets a v2.3 one. The copy keeps the file's mode and, where allowed, its
// owner. False when the tag could not be written; the file is then as it was.
bool saveTagSafely(const QString& path, const TagEdit& edit);
