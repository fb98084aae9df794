/*
 * Reads an MP3 file's tags into FileTags and writes single library fields back into its ID3v2 tag.
 * readFileTags checks the file and its MP3 stream, takes each field from ID3v2, falls back to
 * ID3v1, and then fills the missing artist and title from the file name. writeTagField passes an
 * edit to saveTagSafely; the edit changes one frame and returns the ID3v2 version to save. Each
 * public entry point calls installLegacyTagTextHandlers first.
 */
#include "library/id3_tags.h"

#include <QFile>
#include <QFileInfo>

#include <taglib/id3v1genres.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include "library/file_name_fields.h"
#include "library/legacy_text.h"
#include "library/mpeg_stream.h"
#include "library/tag_file_save.h"

using namespace Qt::StringLiterals;

namespace {

QString fromTagLib(const TagLib::String& s) {
    return QString::fromUtf8(s.toCString(true));
}

TagLib::String toTagLib(const QString& s) {
    return TagLib::String(s.toUtf8().constData(), TagLib::String::UTF8);
}

// Takes the first frame with the id, and gives null when there is none or when it is not a text
// frame.
const TagLib::ID3v2::TextIdentificationFrame* textFrame(const TagLib::ID3v2::Tag* tag, const char* id) {
    const auto& frames = tag->frameListMap()[id];
    return frames.isEmpty() ? nullptr : dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(frames.front());
}

QString frameText(const TagLib::ID3v2::Tag* tag, const char* id) {
    const auto* frame = textFrame(tag, id);
    return frame ? fromTagLib(frame->toString()) : QString();
}

// Each field of the first frame becomes one entry; a missing frame gives an empty list.
QStringList frameList(const TagLib::ID3v2::Tag* tag, const char* id) {
    QStringList list;
    if (const auto* frame = textFrame(tag, id))
        for (const auto& field : frame->fieldList())
            list << fromTagLib(field);
    return list;
}

// v2.3 tags carry UTF-16 (they know no UTF-8); v2.4 tags UTF-8.
TagLib::String::Type encodingFor(const TagLib::ID3v2::Tag* tag) {
    return tag->header()->majorVersion() >= 4 ? TagLib::String::UTF8 : TagLib::String::UTF16;
}

// Replaces every frame with this id by one new frame; addFrame passes the new frame to the tag to
// own.
void setFrameList(TagLib::ID3v2::Tag* tag, const char* id, const QStringList& values) {
    tag->removeFrames(id);
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, encodingFor(tag));
    TagLib::StringList list;
    for (const QString& value : values)
        list.append(toTagLib(value));
    frame->setText(list);
    tag->addFrame(frame);
}

}  // namespace

// "(N)" or "N" with N from 0 to 255 becomes the ID3v1 genre name when TagLib knows one; any other
// entry, or an index with no name, is returned unchanged.
QString genreName(const QString& entry) {
    QString number = entry;
    if (number.startsWith(u'(') && number.endsWith(u')'))
        number = number.mid(1, number.size() - 2);
    bool ok = false;
    const int index = number.toInt(&ok);
    if (ok && index >= 0 && index < 256) {
        QString name = fromTagLib(TagLib::ID3v1::genre(index));
        if (!name.isEmpty())
            return name;
    }
    return entry;
}

QString ReadTagArtist(const TagLib::ID3v2::Tag* tag, const TagTextCleaner& cleaner) {
    if (!tag)
        return {};
    // No TPE1 falls back to TPE2; two or more performers keep only the first two, so ["A","B","C"]
    // gives "A/B".
    const QStringList performers = frameList(tag, "TPE1");
    QString artist;
    if (performers.isEmpty())
        artist = frameText(tag, "TPE2");
    else if (performers.size() == 1)
        artist = performers[0];
    else
        artist = performers[0] + u'/' + performers[1];
    return cleaner.RemoveTagText(artist);
}

QString ReadTagTitle(const TagLib::ID3v2::Tag* tag, const TagTextCleaner& cleaner) {
    return tag ? cleaner.RemoveTagText(frameText(tag, "TIT2")) : QString();
}

QString ReadTagTitleV1(const TagLib::ID3v1::Tag* tag, const TagTextCleaner& cleaner) {
    return tag ? cleaner.RemoveTagText(fromTagLib(tag->title())) : QString();
}

void WriteTagArtist(const QString& text, TagLib::ID3v2::Tag* tag) {
    if (!tag)
        return;
    setFrameList(tag, "TPE2", {text});
    const bool split = text.contains(u'/') && !text.contains(u"http://"_s);
    setFrameList(tag, "TPE1", split ? text.split(u'/') : QStringList{text});
}

void WriteTagTitle(const QString& text, TagLib::ID3v2::Tag* tag) {
    if (tag)
        setFrameList(tag, "TIT2", {text});
}

std::optional<FileTags> readFileTags(const QString& path, const TagTextCleaner& cleaner, QString* error) {
    installLegacyTagTextHandlers();
    const auto fail = [error](const QString& why) -> std::optional<FileTags> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QFileInfo info(path);
    if (!info.isFile())
        return fail(u"файл не найден"_s);
    if (info.size() == 0)
        return fail(u"файл пуст"_s);
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), true, TagLib::AudioProperties::Average);
    if (!file.isValid())
        return fail(u"не удалось прочитать файл"_s);
    // A file with no readable stream length is rejected as not MP3 audio, even when TagLib opened
    // it.
    const auto length = readStreamLength(file, path);
    if (!length)
        return fail(u"в файле нет звука MP3"_s);
    const TagLib::ID3v2::Tag* v2 = file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr;
    const TagLib::ID3v1::Tag* v1 = file.hasID3v1Tag() ? file.ID3v1Tag() : nullptr;

    FileTags tags;
    tags.artist = singleLineField(ReadTagArtist(v2, cleaner));
    tags.title = singleLineField(ReadTagTitle(v2, cleaner));
    if (v2) {
        tags.album = singleLineField(frameText(v2, "TALB"));
        for (const QString& entry : frameList(v2, "TCON"))
            tags.genre += singleLineField(genreName(entry)) + u"\r\n"_s;
        tags.year = static_cast<int>(v2->year());
    }
    // Old collections carry ID3v1 alone: each of its fields stands in where ID3v2 has none. Its genre byte does
    // not, as taggers fill it with a default.
    if (v1) {
        if (tags.title.isEmpty())
            tags.title = singleLineField(ReadTagTitleV1(v1, cleaner));
        if (tags.artist.isEmpty())
            tags.artist = singleLineField(cleaner.RemoveTagText(fromTagLib(v1->artist())));
        if (tags.album.isEmpty())
            tags.album = singleLineField(fromTagLib(v1->album()));
        if (tags.year == 0)
            tags.year = static_cast<int>(v1->year());
    }
    // Recorded before the file-name fill, so it tells whether the tags themselves gave a title.
    tags.titleTagged = !tags.title.isEmpty();
    fillNamesFromFileName(tags.artist, tags.title, path);
    // Applied again because fillNamesFromFileName may have taken the values from the file name.
    tags.artist = singleLineField(tags.artist);
    tags.title = singleLineField(tags.title);
    tags.duration = length->seconds;
    tags.bitrate = length->kbps;
    return tags;
}

// Fields other than these five return true without touching the file.
bool writeTagField(const TrackRecord& record, LibraryField field) {
    installLegacyTagTextHandlers();
    switch (field) {
        case LibraryField::Artist:
        case LibraryField::Title:
        case LibraryField::Album:
        case LibraryField::Year:
        case LibraryField::Genre:
            break;
        default:
            return true;
    }
    return saveTagSafely(record.File, [&record, field](TagLib::ID3v2::Tag* tag) {
        switch (field) {
            case LibraryField::Artist:
                WriteTagArtist(record.Artist, tag);
                break;
            case LibraryField::Title:
                WriteTagTitle(record.Title, tag);
                break;
            case LibraryField::Album:
                setFrameList(tag, "TALB", {record.Album});
                break;
            case LibraryField::Year:
                setFrameList(tag, "TDRC", {QString::number(record.Year)});
                break;
            default: {
                // The cell keeps its entries as lines; the tag gets the new text as one more entry, without line
                // ends.
                QString entry = record.Genre;
                while (entry.endsWith(u'\n') || entry.endsWith(u'\r'))
                    entry.chop(1);
                setFrameList(tag, "TCON", frameList(tag, "TCON") << entry);
                break;
            }
        }
        // A v2.3 tag keeps one genre text besides ID3v1 genre numbers; with more, the tag is saved as v2.4 so that
        // no genre is lost.
        auto version = tag->header()->majorVersion() >= 4 ? TagLib::ID3v2::v4 : TagLib::ID3v2::v3;
        if (version == TagLib::ID3v2::v3 && field == LibraryField::Genre) {
            int texts = 0;
            for (const QString& entry : frameList(tag, "TCON"))
                texts += genreName(entry) == entry && TagLib::ID3v1::genreIndex(toTagLib(entry)) == 255;
            if (texts > 1)
                version = TagLib::ID3v2::v4;
        }
        return version;
    });
}

// Discards writeTagField's result.
void TagWriteBack(const TrackRecord& record, LibraryField field) {
    writeTagField(record, field);
}
