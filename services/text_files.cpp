#include "services/text_files.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

using namespace Qt::StringLiterals;

namespace {

struct BomRule {
    QByteArray mark;
    TextEncoding encoding;
    QStringConverter::Encoding converter;
};

const BomRule kBomRules[] = {
    {QByteArray("\xEF\xBB\xBF", 3), TextEncoding::Utf8Bom, QStringConverter::Utf8},
    {QByteArray("\xFF\xFE", 2), TextEncoding::Utf16LeBom, QStringConverter::Utf16LE},
    {QByteArray("\xFE\xFF", 2), TextEncoding::Utf16BeBom, QStringConverter::Utf16BE},
};

}  // namespace

void AppendLineToFile(const QString& line, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(line.toUtf8() + "\r\n");
}

QStringList splitTextLines(const QString& text) {
    QString normalised = text;
    normalised.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    if (normalised.endsWith(u'\n'))
        normalised.chop(1);
    if (normalised.isEmpty())
        return {};
    return normalised.split(u'\n');
}

std::optional<TextFileContent> readTextFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    TextFileContent content;
    QStringConverter::Encoding converter = QStringConverter::Utf8;
    for (const auto& rule : kBomRules) {
        if (bytes.startsWith(rule.mark)) {
            content.encoding = rule.encoding;
            converter = rule.converter;
            bytes.remove(0, rule.mark.size());
            break;
        }
    }
    QStringDecoder decoder(converter, QStringConverter::Flag::Stateless);
    content.lines = splitTextLines(decoder.decode(bytes));
    return content;
}

QByteArray encodeTextLines(const QStringList& lines, TextEncoding encoding) {
    QString text;
    for (const auto& line : lines)
        text += line + u"\r\n"_s;
    if (encoding == TextEncoding::Utf8)
        return text.toUtf8();
    for (const auto& rule : kBomRules) {
        if (rule.encoding == encoding) {
            QStringEncoder encoder(rule.converter, QStringConverter::Flag::Stateless);
            return rule.mark + QByteArray(encoder.encode(text));
        }
    }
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
    if (error)
        *error = file.errorString();
    return false;  // the temporary file goes with `file`, the old file stays
}

bool writeTextFile(const QString& path, const TextFileContent& content, QString* error) {
    return writeFileAtomically(path, encodeTextLines(content.lines, content.encoding), error);
}
