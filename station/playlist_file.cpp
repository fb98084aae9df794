/*
 * Turns on-air entries into the lines of a playlist file and back; SavePlaylist writes the on-air
 * index as the first line, and LoadPlaylist reads it back when that line is a number.
 */
#include "station/playlist_file.h"

#include <QStringList>

#include "library/tag_text.h"
#include "services/text_files.h"

QString entryLine(const PlaylistEntry& entry) {
    QString line;
    // Every field, the last too, is followed by "|", so a line always holds five bars.
    for (const QString* field : {&entry.file, &entry.artist, &entry.title, &entry.durationText, &entry.durationSeconds})
        line += singleLineField(*field) + u'|';
    return line;
}

PlaylistEntry parseEntryLine(const QString& line) {
    QString rest = line;
    // Each call takes the text up to the next "|"; once none is left it returns the rest, then
    // empty: "a|b|c" gives file a, artist b, title c and empty durations.
    auto next = [&rest] {
        const qsizetype bar = rest.indexOf(u'|');
        QString field = bar < 0 ? rest : rest.left(bar);
        rest = bar < 0 ? QString() : rest.mid(bar + 1);
        return field;
    };
    PlaylistEntry entry;
    entry.file = next();
    entry.artist = next();
    entry.title = next();
    entry.durationText = next();
    entry.durationSeconds = next();
    return entry;
}

bool SavePlaylist(const QString& path, const std::vector<PlaylistEntry>& entries, int currentIndex, QString* error) {
    QStringList lines{QString::number(currentIndex)};
    lines.reserve(static_cast<qsizetype>(entries.size()) + 1);
    for (const auto& entry : entries)
        lines << entryLine(entry);
    return writeTextFile(path, {lines, TextEncoding::Utf8}, error);
}

std::optional<PlaylistFileContent> LoadPlaylist(const QString& path, TextRefusal* refusal) {
    const auto file = readTextFile(path, refusal);
    if (!file)
        return std::nullopt;
    PlaylistFileContent content;
    qsizetype first = 0;
    if (!file->lines.isEmpty()) {
        bool isNumber = false;
        // A first line that is no number is read as an entry, and currentIndex stays empty.
        const int index = file->lines.front().trimmed().toInt(&isNumber, 10);
        if (isNumber) {
            content.currentIndex = index;
            first = 1;
        }
    }
    for (qsizetype i = first; i < file->lines.size(); ++i)
        if (!file->lines[i].trimmed().isEmpty())
            content.entries.push_back(parseEntryLine(file->lines[i]));
    return content;
}
