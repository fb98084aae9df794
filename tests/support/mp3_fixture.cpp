/*
 * Builds MP3 files for tests. `makeTone` turns a `ToneSpec` into 16-bit PCM and pipes it into
 * lame. `makeMp3` copies one default tone, which is encoded once per process into a temporary
 * folder. Tags are edited through TagLib: `writeId3v2` runs `setFrame` or `setLatin1Frame` inside
 * its fill callback. Raw ID3v1 blocks are appended directly. `frameValues` and `tagVersion` read
 * the results back. Failures use gtest ASSERT macros, which return from the helper rather than
 * from the calling test.
 */
#include "tests/support/mp3_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <cmath>

namespace {

QByteArray tonePcm(const ToneSpec& spec) {
    // Frame counts truncate. At 44100 Hz for 1.0 s there are 44100 frames, each 2 bytes per
    // channel, so the default stereo tone is 176400 bytes.
    const int frames = static_cast<int>(spec.sampleRate * spec.seconds);
    const int before = static_cast<int>(spec.sampleRate * spec.silenceBefore);
    const int after = static_cast<int>(spec.sampleRate * spec.silenceAfter);
    QByteArray pcm((before + frames + after) * 2 * spec.channels, '\0');
    // Writing starts after the leading silence. The buffer is zero-filled, so both silent margins
    // stay digital zeros.
    auto* samples = reinterpret_cast<qint16*>(pcm.data()) + static_cast<ptrdiff_t>(before) * spec.channels;
    for (int i = 0; i < frames; ++i) {
        const auto v =
            static_cast<qint16>(32767 * spec.amplitude * std::sin(2 * M_PI * spec.frequency * i / spec.sampleRate));
        for (int c = 0; c < spec.channels; ++c)
            samples[spec.channels * i + c] = v;
    }
    return pcm;
}

const QString& toneFile() {
    // Because both are function-local statics, lame runs at most once per process. If encoding
    // fails, the path is still returned, and later copies fail instead.
    static QTemporaryDir dir;
    static const QString path = [] {
        QString out = QDir(dir.path()).filePath(QStringLiteral("tone.mp3"));
        makeTone(out, ToneSpec{});
        return out;
    }();
    return path;
}

TagLib::String tl(const QString& s) {
    return TagLib::String(s.toUtf8().constData(), TagLib::String::UTF8);
}

}  // namespace

void makeMp3(const QString& path) {
    // QFile::copy does not overwrite, so any earlier file is removed first. The permissions then
    // make the copy owner-writable for tagging.
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(toneFile(), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

void makeTone(const QString& path, const ToneSpec& spec) {
    // lame reads raw PCM from stdin through "-r" and "-". The -s option takes kHz, so 44100
    // becomes 44.1. Mono uses mode m, and any other channel count uses joint stereo.
    QStringList args{QStringLiteral("-r"),
                     QStringLiteral("-s"),
                     QString::number(spec.sampleRate / 1000.0),
                     QStringLiteral("--bitwidth"),
                     QStringLiteral("16"),
                     QStringLiteral("--signed"),
                     QStringLiteral("--little-endian"),
                     QStringLiteral("-m"),
                     spec.channels == 1 ? QStringLiteral("m") : QStringLiteral("j"),
                     QStringLiteral("-b"),
                     QString::number(spec.kbps),
                     QStringLiteral("--cbr"),
                     QStringLiteral("--quiet")};
    if (!spec.infoFrame)
        args << QStringLiteral("-t");
    args << QStringLiteral("-") << path;
    QProcess lame;
    lame.start(QStringLiteral("lame"), args);
    ASSERT_TRUE(lame.waitForStarted(10000)) << "lame must be installed";
    lame.write(tonePcm(spec));
    // Closing stdin tells lame the input has ended. Without it, waitForFinished would time out.
    lame.closeWriteChannel();
    ASSERT_TRUE(lame.waitForFinished(60000));
    ASSERT_EQ(lame.exitCode(), 0);
}

void writeId3v2(const QString& path, int version, const std::function<void(TagLib::ID3v2::Tag*)>& fill) {
    // Passing false skips reading audio properties. Changes stay in memory until save.
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
    // The version is set before fill, so `setFrame` picks the text encoding from it.
    tag->header()->setMajorVersion(static_cast<unsigned>(version));
    fill(tag);
    // Version 4 is saved as ID3v2.4, and any other value as ID3v2.3. Other tag types are kept
    // rather than stripped.
    ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone,
                          version == 4 ? TagLib::ID3v2::v4 : TagLib::ID3v2::v3, TagLib::File::DoNotDuplicate));
}

void appendId3v1(const QString& path, const Id3v1Fields& fields) {
    // An ID3v1 block is 128 bytes: "TAG", then fixed fields. Byte 125 stays zero, which together
    // with the track byte at 126 marks ID3v1.1.
    QByteArray block(128, '\0');
    block.replace(0, 3, "TAG");
    const auto put = [&block](qsizetype at, qsizetype size, const QByteArray& bytes) {
        // Longer values are cut to the field size. Shorter ones keep the zero padding.
        block.replace(at, std::min(size, bytes.size()), bytes.left(size));
    };
    put(3, 30, fields.title);
    put(33, 30, fields.artist);
    put(63, 30, fields.album);
    put(93, 4, fields.year);
    put(97, 28, fields.comment);
    // Track and genre are single bytes, so 256 would wrap to 0.
    block[126] = static_cast<char>(fields.track);
    block[127] = static_cast<char>(fields.genre);
    QFile file(path);
    // Append mode adds the block after any existing data, including an earlier ID3v1 block.
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(block);
}

void appendId3v1(const QString& path, const QByteArray& title, const QByteArray& artist) {
    Id3v1Fields fields;
    fields.title = title;
    fields.artist = artist;
    appendId3v1(path, fields);
}

void setFrame(TagLib::ID3v2::Tag* tag, const char* id, const QStringList& values) {
    // Old frames with this id are removed so the tag holds exactly one. Several values are stored
    // as that frame's list.
    tag->removeFrames(id);
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(
        id, tag->header()->majorVersion() >= 4 ? TagLib::String::UTF8 : TagLib::String::UTF16);
    TagLib::StringList list;
    for (const QString& v : values)
        list.append(tl(v));
    frame->setText(list);
    // After addFrame, the tag owns the frame.
    tag->addFrame(frame);
}

void setLatin1Frame(TagLib::ID3v2::Tag* tag, const char* id, const QByteArray& bytes) {
    tag->removeFrames(id);
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::Latin1);
    // Latin-1 maps bytes to characters one to one, so the frame carries exactly these bytes.
    frame->setText(TagLib::String(TagLib::ByteVector(bytes.constData(), static_cast<unsigned>(bytes.size())),
                                  TagLib::String::Latin1));
    tag->addFrame(frame);
}

QStringList frameValues(const QString& path, const char* id) {
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    QStringList values;
    if (!file.hasID3v2Tag())
        return values;
    // Only the first frame with this id is read. A non-text frame yields an empty list.
    const auto& frames = file.ID3v2Tag()->frameListMap()[id];
    if (frames.isEmpty())
        return values;
    if (const auto* frame = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(frames.front()))
        for (const auto& v : frame->fieldList())
            values << QString::fromUtf8(v.toCString(true));
    return values;
}

int tagVersion(const QString& path) {
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    // A result of 0 means the file has no ID3v2 tag.
    return file.hasID3v2Tag() ? static_cast<int>(file.ID3v2Tag()->header()->majorVersion()) : 0;
}

// ASCII passes through unchanged. U+0410 to U+044F map to 0xC0 to 0xFF, so U+0416 becomes 0xC6.
// U+0401 and U+0451 map to 0xA8 and 0xB8, and anything else becomes '?'.
QByteArray cp1251(const QString& text) {
    QByteArray bytes;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            bytes += char(u);
        else if (u >= 0x0410 && u <= 0x044F)
            bytes += char(0xC0 + (u - 0x0410));
        else if (u == 0x0401)
            bytes += char(0xA8);
        else if (u == 0x0451)
            bytes += char(0xB8);
        else
            bytes += '?';
    }
    return bytes;
}
