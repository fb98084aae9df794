/*
 * Reads, encodes and writes the program's text files. readTextFile refuses a file by size, strips
 * a byte-order mark found in kBomRules, decodes the rest, rejects content that does not look like
 * text and splits it into lines. encodeTextLines uses the same table in reverse, so a file written
 * back keeps the encoding it was read with. writeTextFile encodes the lines and passes the bytes
 * to writeFileAtomically, which writes through QSaveFile. setAsideBadTextFile renames a refused
 * file and builds the message about it.
 */
#include "services/text_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

using namespace Qt::StringLiterals;

namespace {

// Ties a byte-order mark to the TextEncoding that TextFileContent records and to the Qt converter
// for the bytes after the mark.
struct BomRule {
    QByteArray mark;
    TextEncoding encoding;
    QStringConverter::Encoding converter;
};

// No mark here is a prefix of another, so the first match is the only match. Plain UTF-8 has no
// row: readTextFile falls back to it, and encodeTextLines handles it before searching.
const BomRule kBomRules[] = {
    {QByteArray("\xEF\xBB\xBF", 3), TextEncoding::Utf8Bom, QStringConverter::Utf8},
    {QByteArray("\xFF\xFE", 2), TextEncoding::Utf16LeBom, QStringConverter::Utf16LE},
    {QByteArray("\xFE\xFF", 2), TextEncoding::Utf16BeBom, QStringConverter::Utf16BE},
};

}  // namespace

// Append mode adds each line at the end, in UTF-8 with no mark and a CR LF.
void AppendLineToFile(const QString& line, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(line.toUtf8() + "\r\n");
}

QStringList splitTextLines(const QString& text) {
    QString normalised = text;
    // CR LF must become LF first; replacing lone CRs first would turn each CR LF into two breaks
    // and add an empty line. Example: "a\r\nb\rc\n" becomes "a\nb\nc\n", then "a", "b", "c".
    normalised.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    // Only one final break is dropped, so "a\n\n" still gives "a" and an empty line.
    if (normalised.endsWith(u'\n'))
        normalised.chop(1);
    // split would turn empty text into one empty line; an empty list is returned instead.
    if (normalised.isEmpty())
        return {};
    return normalised.split(u'\n');
}

namespace {

// A NUL, or more than one control character (besides tab, line and page breaks) in a hundred.
bool looksLikeText(const QString& text) {
    qsizetype controls = 0;
    for (const QChar c : text) {
        if (c.unicode() == 0)
            return false;
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f')
            ++controls;
    }
    // Example: 250 characters with two counted controls pass, since 200 <= 250; three give 300 and
    // are refused. An empty text passes.
    return controls * 100 <= text.size();
}

}  // namespace

std::optional<TextFileContent> readTextFile(const QString& path, TextRefusal* refusal, qint64 maxBytes) {
    // Reset first, so a file that could not be opened returns nothing with None, which tells it
    // apart from a refused file.
    if (refusal)
        *refusal = TextRefusal::None;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The size is checked before reading, so an oversized file is never loaded.
    if (file.size() > maxBytes) {
        if (refusal)
            *refusal = TextRefusal::TooLarge;
        return std::nullopt;
    }
    // One byte past the limit is asked for, so that the next check catches content the size did
    // not announce.
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {  // grew meanwhile, or a device that tells no size
        if (refusal)
            *refusal = TextRefusal::TooLarge;
        return std::nullopt;
    }
    TextFileContent content;
    // Without a mark the bytes are taken as UTF-8 and the encoding stays Utf8, so a save adds no
    // mark.
    QStringConverter::Encoding converter = QStringConverter::Utf8;
    for (const auto& rule : kBomRules) {
        if (bytes.startsWith(rule.mark)) {
            content.encoding = rule.encoding;
            converter = rule.converter;
            // The mark is removed, so it does not decode into the start of the first line.
            bytes.remove(0, rule.mark.size());
            break;
        }
    }
    QStringDecoder decoder(converter, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    // Judged after decoding: UTF-16 holds zero bytes beside every ASCII letter but decodes to no
    // NUL. Malformed sequences alone do not refuse a file.
    if (!looksLikeText(text)) {
        if (refusal)
            *refusal = TextRefusal::NotText;
        return std::nullopt;
    }
    content.lines = splitTextLines(text);
    return content;
}

QString setAsideBadTextFile(const QString& path, TextRefusal why) {
    const QString aside = path + u".bad"_s;
    // QFile::rename does not replace an existing file, so an older ".bad" is removed first.
    QFile::remove(aside);
    const bool renamed = QFile::rename(path, aside);
    const QString what =
        why == TextRefusal::TooLarge
            ? u"слишком велик ("_s + QString::number(QFileInfo(renamed ? aside : path).size() >> 20) + u" МБ)"_s
            : u"не является текстовым файлом"_s;
    return u"Файл "_s + path + u' ' + what + u" и не загружен. "_s +
           (renamed ? u"Он переименован в "_s + aside + u'.' : u"Переименовать его не удалось."_s);
}

QByteArray encodeTextLines(const QStringList& lines, TextEncoding encoding) {
    QString text;
    // Every line, the last included, ends with CR LF, and splitTextLines drops that final break on
    // reading, so the same lines come back.
    for (const auto& line : lines)
        text += line + u"\r\n"_s;
    if (encoding == TextEncoding::Utf8)
        return text.toUtf8();
    for (const auto& rule : kBomRules) {
        if (rule.encoding == encoding) {
            QStringEncoder encoder(rule.converter, QStringConverter::Flag::Stateless);
            // The mark is written before the encoded text.
            return rule.mark + QByteArray(encoder.encode(text));
        }
    }
    // Reached only for an encoding with no row in kBomRules.
    return text.toUtf8();
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error,
                         QFileDevice::Permissions permissions) {
    QSaveFile file(path);
    // Unbuffered, so that a failed write (full disk, file-size limit) is seen by QSaveFile before the commit;
    // a buffered one fails only in the final flush, which the commit does not check, and replaces the old file
    // with a partial one.
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
        (permissions == QFileDevice::Permissions() || file.setPermissions(permissions)) &&
        file.write(bytes) == bytes.size() && file.flush() && file.commit())
        return true;
    // The reason is QSaveFile's error string for the step that failed.
    if (error)
        *error = file.errorString();
    return false;  // the temporary file goes with `file`, the old file stays
}

bool writeTextFile(const QString& path, const TextFileContent& content, QString* error) {
    // Writes in the encoding the content carries, so a file read with a mark keeps it.
    return writeFileAtomically(path, encodeTextLines(content.lines, content.encoding), error);
}
