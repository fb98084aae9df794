#include "library/mpeg_stream.h"

#include <QFile>

#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>
#include <taglib/xingheader.h>

#include <cmath>

namespace {

// The longest MPEG audio frame (Layer 2 at 384 kbit/s, 8 kHz) is well under this.
constexpr qint64 kMaxFrameBytes = 4096;

struct FrameHeader {
    int version = 0;  // the header's two version bits: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer = 0;    // the header's two layer bits: 3 Layer 1, 2 Layer 2, 1 Layer 3
    int sampleRate = 0;
    int samples = 0;  // per frame
    qint64 bytes = 0;

    bool sameStream(const FrameHeader& other) const {
        return version == other.version && layer == other.layer && sampleRate == other.sampleRate;
    }
};

std::optional<FrameHeader> parseHeader(const unsigned char* p) {
    static const int kBitrates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 Layer 1
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 Layer 2
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 Layer 3
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2 and 2.5 Layer 1
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2 and 2.5 Layers 2, 3
    };
    static const int kSampleRates[3] = {44100, 48000, 32000};
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return std::nullopt;
    FrameHeader h;
    h.version = (p[1] >> 3) & 3;
    h.layer = (p[1] >> 1) & 3;
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    const int padding = (p[2] >> 1) & 1;
    // Reserved codes, and the free format, whose frames have no length of their own.
    if (h.version == 1 || h.layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    const bool mpeg1 = h.version == 3;
    const int table = mpeg1 ? 3 - h.layer : (h.layer == 3 ? 3 : 4);
    const qint64 bitrate = qint64(kBitrates[table][bitrateIndex]) * 1000;
    h.sampleRate = kSampleRates[rateIndex] >> (mpeg1 ? 0 : h.version == 2 ? 1 : 2);
    if (h.layer == 3) {
        h.samples = 384;
        h.bytes = (12 * bitrate / h.sampleRate + padding) * 4;
    } else {
        h.samples = h.layer == 1 && !mpeg1 ? 576 : 1152;
        h.bytes = qint64(h.samples / 8) * bitrate / h.sampleRate + padding;
    }
    return h;
}

// A frame of the stream at `at` that fits before `end`; without a stream yet, one whose successor is a frame too
// (or that ends the data), so that stray sync bits in a tag or junk are not taken for sound.
std::optional<FrameHeader> frameAt(const unsigned char* data, qint64 at, qint64 end,
                                   const std::optional<FrameHeader>& stream) {
    if (end - at < 4)
        return std::nullopt;
    const auto h = parseHeader(data + at);
    if (!h || at + h->bytes > end || (stream && !h->sameStream(*stream)))
        return std::nullopt;
    if (stream || at + h->bytes == end)
        return h;
    if (end - (at + h->bytes) < 4)
        return std::nullopt;
    const auto next = parseHeader(data + at + h->bytes);
    return next && next->sameStream(*h) ? h : std::nullopt;
}

}  // namespace

std::optional<StreamLength> countFrames(const unsigned char* data, qint64 first, qint64 end, bool headerFrame) {
    std::optional<FrameHeader> stream;
    qint64 frames = 0;
    qint64 bytes = 0;
    qint64 at = first;
    while (at < end) {
        auto frame = frameAt(data, at, end, stream);
        if (!frame) {
            // A damaged stretch: players skip to the next frame, and so does the count.
            ++at;
            continue;
        }
        if (!stream) {
            stream = frame;
            if (headerFrame && at == first) {
                at += frame->bytes;
                continue;
            }
        }
        ++frames;
        bytes += frame->bytes;
        at += frame->bytes;
    }
    if (!stream || frames == 0)
        return std::nullopt;
    const double seconds = static_cast<double>(frames) * stream->samples / stream->sampleRate;
    return StreamLength{static_cast<int>(std::lround(seconds)),
                        static_cast<int>(std::lround(static_cast<double>(bytes) * 8 / seconds / 1000))};
}

std::optional<StreamLength> readStreamLength(TagLib::MPEG::File& file, const QString& path) {
    if (!file.isValid())
        return std::nullopt;
    const qint64 first = file.firstFrameOffset();
    if (first < 0)
        return std::nullopt;
    // TagLib has the file open already: its length costs no second open, which a usual file never needs.
    const qint64 end = static_cast<qint64>(file.length()) - (file.hasID3v1Tag() ? 128 : 0);
    if (end <= first)
        return std::nullopt;
    const TagLib::MPEG::Properties* properties = file.audioProperties();
    const TagLib::MPEG::XingHeader* xing = properties ? properties->xingHeader() : nullptr;
    // A header whose byte count the file still holds tells the length without reading the stream.
    if (xing && xing->isValid() && xing->totalFrames() > 0 && xing->totalSize() > 0 && properties->bitrate() > 0 &&
        end - first + kMaxFrameBytes >= qint64(xing->totalSize()))
        return StreamLength{(properties->lengthInMilliseconds() + 500) / 1000, properties->bitrate()};
    QFile bytes(path);
    if (!bytes.open(QIODevice::ReadOnly) || bytes.size() < end)
        return std::nullopt;
    const uchar* data = bytes.map(0, end);
    if (!data)
        return std::nullopt;
    auto length = countFrames(data, first, end, xing != nullptr);
    bytes.unmap(const_cast<uchar*>(data));
    return length;
}
