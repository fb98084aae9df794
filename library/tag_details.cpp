/*
 * Reads an MP3 file's tags and stream facts through TagLib into a TagDetails and turns them into
 * the tag window's text. readTagDetails fills both tag versions, the first front cover, the layer
 * and channel-mode codes, a bit rate checked against the frame headers and the playing length from
 * readStreamLength. The formatting helpers then render lists, locale-rounded numbers and the nine
 * summary rows.
 */
#include "library/tag_details.h"

#include <QFile>
#include <QFileInfo>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v1genres.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegheader.h>
#include <taglib/mpegproperties.h>
#include <taglib/textidentificationframe.h>
#include <taglib/urllinkframe.h>

#include <cmath>

#include "library/id3_tags.h"
#include "library/legacy_text.h"
#include "library/mpeg_stream.h"
#include "library/track_record.h"
#include "services/time_format.h"

using namespace Qt::StringLiterals;

namespace {

QString fromTagLib(const TagLib::String& s) {
    // toCString(true) gives UTF-8, so text in any of the tag's encodings ends as a QString.
    return QString::fromUtf8(s.toCString(true));
}

// Only the first frame with `id` is read. A text frame gives each of its fields; any other frame
// gives its toString(). A missing frame gives an empty list.
QStringList frameList(const TagLib::ID3v2::Tag& tag, const char* id) {
    QStringList list;
    const auto& frames = tag.frameListMap()[id];
    if (frames.isEmpty())
        return list;
    if (const auto* text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(frames.front())) {
        for (const auto& field : text->fieldList())
            list << fromTagLib(field);
    } else {
        list << fromTagLib(frames.front()->toString());
    }
    return list;
}

QString frameText(const TagLib::ID3v2::Tag& tag, const char* id) {
    // Fields are joined by spaces: TPE1 fields "A" and "B" become "A B".
    return frameList(tag, id).join(u' ');
}

TagDetails::Version1 readVersion1(const TagLib::ID3v1::Tag& tag) {
    TagDetails::Version1 v1;
    v1.title = fromTagLib(tag.title());
    v1.artist = fromTagLib(tag.artist());
    v1.album = fromTagLib(tag.album());
    // A year of 0 means none and stays empty; a missing track, by contrast, shows as "0".
    v1.year = tag.year() ? QString::number(tag.year()) : QString();
    v1.genre = fromTagLib(TagLib::ID3v1::genre(static_cast<int>(tag.genreNumber())));
    v1.trackNumber = QString::number(tag.track());
    v1.comment = fromTagLib(tag.comment());
    return v1;
}

TagDetails::Version2 readVersion2(const TagLib::ID3v2::Tag& tag) {
    TagDetails::Version2 v2;
    v2.title = frameText(tag, "TIT2");
    v2.artist = frameText(tag, "TPE2");
    v2.album = frameText(tag, "TALB");
    // TagLib keeps TYER and TDAT of a v2.3 tag together in TDRC ("YYYY-MM-DD").
    const QString recorded = frameText(tag, "TDRC");
    // "2003-05-17" gives "2003"; with no TDRC, toInt() of "" is 0, giving "0" as the default does.
    v2.year = QString::number(recorded.left(4).toInt());
    for (const QString& entry : frameList(tag, "TCON"))
        v2.genres << genreName(entry);
    v2.lyricist = frameList(tag, "TEXT");
    v2.link = frameText(tag, "WOAR");
    v2.composer = frameList(tag, "TCOM");
    v2.leadArtist = frameList(tag, "TPE1");
    v2.copyright = frameText(tag, "TCOP");
    v2.encodedBy = frameText(tag, "TENC");
    v2.trackNumber = frameText(tag, "TRCK");
    v2.discNumber = frameText(tag, "TPOS");
    v2.date = frameText(tag, "TDAT");
    // "2003-05-17" gives "17" + "05" = "1705", the DDMM form of TDAT.
    if (v2.date.isEmpty() && recorded.size() >= 10)
        v2.date = recorded.mid(8, 2) + recorded.mid(5, 2);
    v2.isrc = frameText(tag, "TSRC");
    return v2;
}

QByteArray frontCover(const TagLib::ID3v2::Tag& tag) {
    // Takes the first picture of the front-cover type; other pictures are skipped, and no match
    // gives empty data.
    for (const auto* frame : tag.frameListMap()["APIC"])
        if (const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame);
            picture && picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
            return QByteArray(picture->picture().data(), static_cast<qsizetype>(picture->picture().size()));
    return {};
}

// The bit rate the frame headers give. lame marks a constant rate with an "Info" header frame (a variable one
// with "Xing"); there the next frame's header tells the rate exactly, where TagLib's measure from the stream's
// size and length is off by a few kbit/s on short files.
int streamBitrate(TagLib::MPEG::File& file, const TagLib::MPEG::Properties& properties) {
    const auto first = file.firstFrameOffset();
    const TagLib::MPEG::Header header(&file, first, false);
    if (first < 0 || !header.isValid())
        return properties.bitrate();
    // Without a Xing or Info header the first frame carries sound, and that frame's own rate is
    // returned.
    if (!properties.xingHeader())
        return header.bitrate();
    file.seek(first);
    // The whole header frame is read and searched for the "Info" marker of a constant rate.
    if (file.readBlock(static_cast<unsigned long>(header.frameLength())).find("Info") < 0)
        return properties.bitrate();  // a variable rate: its average
    // The first sound frame starts right after the header frame.
    const TagLib::MPEG::Header next(&file, first + header.frameLength(), false);
    return next.isValid() ? next.bitrate() : properties.bitrate();
}

}  // namespace

std::optional<TagDetails> readTagDetails(const QString& path) {
    // Installed before the file is opened, because TagLib reads the tags while it opens the file.
    installLegacyTagTextHandlers();
    // `true` has TagLib read the audio properties, at its Average accuracy.
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), true, TagLib::AudioProperties::Average);
    if (!file.isValid())
        return std::nullopt;
    TagDetails details;
    if (const auto* v1 = file.ID3v1Tag())
        details.v1 = readVersion1(*v1);
    const TagLib::ID3v2::Tag* v2 = file.ID3v2Tag();
    if (v2) {
        details.v2 = readVersion2(*v2);
        details.cover = frontCover(*v2);
    }
    if (const auto* properties = file.audioProperties()) {
        const int layer = properties->layer();
        // Reverses TagLib's layer number into the header's bits: layer 3 gives 1, layer 1 gives 3,
        // and anything else gives 0.
        details.layerCode = layer >= 1 && layer <= 3 ? 4 - layer : 0;
        details.channelModeCode = static_cast<int>(properties->channelMode());
        details.bitrate = streamBitrate(file, *properties);
        details.sampleRate = properties->sampleRate();
    }
    if (const auto length = readStreamLength(file, path))
        details.seconds = length->seconds;
    details.size = QFileInfo(path).size();
    return details;
}

QString layerText(int code) {
    switch (code) {
        case 1:
            return u"MPEG Layer 3"_s;
        case 2:
            return u"MPEG Layer 2"_s;
        case 3:
            return u"MPEG Layer 1"_s;
        default:
            return u"Not Defined"_s;
    }
}

QString channelModeText(int code) {
    switch (code) {
        case 1:
            return u"Joint Stereo"_s;
        case 2:
            return u"Dual Channel"_s;
        case 3:
            return u"Mono"_s;
        default:
            return u"Stereo"_s;
    }
}

QString RoundToDigits(const QString& number, int digits, const QLocale& locale) {
    const double scale = std::pow(10.0, digits);
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    const double rounded = std::nearbyint(locale.toDouble(number) * scale) / scale;
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // Shortest form drops trailing zeros: 44100.0 prints as "44100", and 3.5 as "3.5", not "3.50".
    return plain.toString(rounded, 'f', QLocale::FloatingPointShortest);
}

QString listText(const QStringList& entries) {
    QString text;
    // {"a", "b"} gives "a\r\nb\r\n"; lineText gives "a; b" for the same list, and both give "" for
    // an empty list.
    for (const QString& entry : entries)
        text += entry + u"\r\n"_s;
    return text;
}

QString lineText(const QStringList& entries) {
    return entries.join(u"; "_s);
}

std::vector<SummaryRow> summaryRows(const TagDetails& d, const QLocale& locale) {
    // Takes the ID3v2 text unless it is empty. v2.year is "0" when absent and never empty, so the
    // year row always shows the ID3v2 value.
    const auto either = [](const QString& v2, const QString& v1) { return v2.isEmpty() ? v1 : v2; };
    QLocale plain = locale;
    // Numbers are printed without group separators before RoundToDigits reads them back, so 44100
    // goes in as "44100".
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    const auto tags = u"Теги"_s;
    const auto file = u"Файл"_s;
    // The size row divides bytes by 1048576 and rounds to two decimals: 3500000 bytes give
    // 3.33786…, shown as "3.34 Mb", with the locale's decimal sign.
    return {
        {tags, u"Название"_s, either(d.v2.title, d.v1.title)},
        // The band frame is empty in most files; the lead performer stands in, as the library reads the artist.
        {tags, u"Исполнитель"_s, either(either(d.v2.artist, lineText(d.v2.leadArtist)), d.v1.artist)},
        {tags, u"Альбом"_s, either(d.v2.album, d.v1.album)},
        {tags, u"Жанр"_s, either(lineText(d.v2.genres), d.v1.genre)},
        {tags, u"Год"_s, either(d.v2.year, d.v1.year)},
        {file, u"Формат"_s, u"MP3 ("_s + layerText(d.layerCode) + u')'},
        {file, u"Длительность"_s, FormatSeconds(d.seconds)},
        {file, u"Качество"_s,
         RoundToDigits(plain.toString(d.sampleRate), 1, locale) + u" Hz, "_s + QString::number(d.bitrate) +
             u" kbps, "_s + channelModeText(d.channelModeCode)},
        {file, u"Размер"_s,
         RoundToDigits(plain.toString(static_cast<double>(d.size) / 1048576.0, 'f', QLocale::FloatingPointShortest), 2,
                       locale) +
             u" Mb"_s},
    };
}
