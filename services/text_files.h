#pragma once

#include <QFileDevice>
#include <QString>
#include <QStringList>

#include <optional>

// Text files beside the program. Files are written as UTF-8 without a byte-order mark unless they came with one;
// lines end with CR LF.

enum class TextEncoding {
    Utf8,
    Utf8Bom,
    Utf16LeBom,
    Utf16BeBom,
};

struct TextFileContent {
    QStringList lines;
    TextEncoding encoding = TextEncoding::Utf8;
};

// Appends one line, creating the file when missing. Never fails towards the caller: a line that cannot be
// written (missing folder, read-only file, full disk) is lost silently.
void AppendLineToFile(const QString& line, const QString& path);

// Why an existing file was not read as text.
enum class TextRefusal {
    None,
    TooLarge,
    NotText,
};

// The largest text file the program reads, far beyond any list or settings it writes; reading more would hold the
// program up for seconds.
constexpr qint64 kMostTextFileBytes = 32 * 1024 * 1024;

// Reads a whole file; the encoding follows its byte-order mark. Empty when the file is missing or unreadable, and
// when it is no text file: larger than `maxBytes`, or holding what no text holds (a NUL, or more than one control
// character in a hundred); `refusal` then says which.
std::optional<TextFileContent> readTextFile(const QString& path, TextRefusal* refusal = nullptr,
                                            qint64 maxBytes = kMostTextFileBytes);

// Renames a file that was refused as text to its name with ".bad" added (replacing an older one), so that it is
// neither read again nor overwritten by a save, and returns the Russian message that says so.
QString setAsideBadTextFile(const QString& path, TextRefusal why);

// Splits decoded text into lines at CR LF, LF or CR; a final line end adds no empty line.
QStringList splitTextLines(const QString& text);

// Writes the bytes to a temporary file beside `path` that replaces it only once every byte is written, so a
// crash or a full disk never leaves a truncated file. Every file the program saves goes through here. False
// when the file could not be written; the old file is then untouched and `error` says why.
// `permissions`, when given, are the new file's from its first byte on.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                         QFileDevice::Permissions permissions = {});

// Encodes lines, each followed by CR LF, in `encoding` (with its byte-order mark).
QByteArray encodeTextLines(const QStringList& lines, TextEncoding encoding);

bool writeTextFile(const QString& path, const TextFileContent& content, QString* error = nullptr);
