/*
 * Derives artist and title text from a file name in two ways. fileNameCaptions and
 * splitArtistAndTitle cut at any hyphen, en dash or em dash. namesFromFileName and
 * fillNamesFromFileName need a dash with a space on each side, and leave the artist unset when
 * either side would be empty.
 */
#include "library/file_name_fields.h"

#include <QFileInfo>

#include <array>

using namespace Qt::StringLiterals;

namespace {

const std::array<QString, 3> kSeparators{u"-"_s, u"\u2013"_s, u"\u2014"_s};

std::optional<QString> firstSeparator(const QString& text) {
    // Separators are tried in array order, so a hyphen anywhere wins over an earlier en dash: in
    // "A – B-C" the cut falls at the hyphen.
    for (const QString& separator : kSeparators)
        if (text.contains(separator))
            return separator;
    return std::nullopt;
}

QString withSpaces(QString text) {
    return text.replace(u'_', u' ');
}

}  // namespace

FileNameCaptions fileNameCaptions(const QString& fileName, std::optional<LibraryField> field) {
    FileNameCaptions captions;
    // Any other field, or no field at all, gets empty captions.
    if (field != LibraryField::Artist && field != LibraryField::Title)
        return captions;
    if (const auto separator = firstSeparator(fileName)) {
        const qsizetype at = fileName.indexOf(*separator);
        if (field == LibraryField::Artist) {
            captions.fromSeparator = fileName.left(at).trimmed();
            if (fileName.contains(u'_'))
                captions.withSpaces = withSpaces(*captions.fromSeparator);
        } else {
            // Every ".mp3" is removed, case-sensitively, before trimming.
            const QString rest = fileName.mid(at + separator->size()).remove(u".mp3"_s);
            captions.fromSeparator = rest.trimmed();
            if (rest.contains(u'_'))
                captions.withSpaces = withSpaces(rest.trimmed());
        }
    }
    // wholeName and artistAndTitle are filled whatever the field and the separator.
    captions.wholeName = QString(fileName).remove(u".mp3"_s).trimmed();
    captions.artistAndTitle = captions.wholeName;
    return captions;
}

ArtistAndTitle splitArtistAndTitle(const QString& caption) {
    ArtistAndTitle parts;
    QString rest = caption;
    // Each separator found moves the cut further on, so "A - B – C" ends with the artist " B " and
    // the title " C", untrimmed.
    for (const QString& separator : kSeparators) {
        const qsizetype at = rest.indexOf(separator);
        if (at < 0)
            continue;
        parts.artist = rest.left(at);
        rest = rest.mid(at + separator.size());
    }
    parts.title = rest;
    return parts;
}

ArtistAndTitle namesFromFileName(const QString& path) {
    const QString name = QFileInfo(path).completeBaseName().trimmed();
    qsizetype at = -1;
    qsizetype width = 0;
    for (const QString& dash : kSeparators) {
        const QString separator = u' ' + dash + u' ';
        const qsizetype found = name.indexOf(separator);
        // Of the three spaced dashes, the leftmost one wins.
        if (found >= 0 && (at < 0 || found < at)) {
            at = found;
            width = separator.size();
        }
    }
    const QString artist = at < 0 ? QString() : name.left(at).trimmed();
    const QString title = at < 0 ? QString() : name.mid(at + width).trimmed();
    // For example, "Intro.mp3" or "- Song.mp3" gives no artist and the whole base name as the
    // title.
    if (artist.isEmpty() || title.isEmpty())
        return {std::nullopt, name};
    return {artist, title};
}

void fillNamesFromFileName(QString& artist, QString& title, const QString& path) {
    const auto missing = [](const QString& text) { return text.trimmed().isEmpty() || text == u"-"_s; };
    // A title that is already there leaves both fields alone; the artist is filled only when it is
    // also blank or "-".
    if (!missing(title))
        return;
    const ArtistAndTitle names = namesFromFileName(path);
    title = names.title;
    if (missing(artist))
        artist = names.artist.value_or(QString());
}
