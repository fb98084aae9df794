#pragma once

#include <QString>

#include <optional>

namespace TagLib::MPEG {
class File;
}

// How long an MP3 file really plays, taken from its stream: the frame count of its Xing or VBRI header where
// the file still holds the bytes that header counts, else a count of the frames that are there. So a file cut
// short in copying shows what it plays, not what it once held.
struct StreamLength {
    int seconds = 0;
    int kbps = 0;  // the stream's average
};

// Empty when the file holds no MPEG audio frame.
std::optional<StreamLength> readStreamLength(TagLib::MPEG::File& file, const QString& path);

// The same over a stream's bytes from `first`, the offset of its first frame, to `end`; `headerFrame` true when
// that first frame is a Xing or VBRI header, which carries no sound.
std::optional<StreamLength> countFrames(const unsigned char* data, qint64 first, qint64 end, bool headerFrame);
