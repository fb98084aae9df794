/*
 * Reads and writes M3U/M3U8 and PLS playlists as PlaylistEntry lists. Saving writes, for each
 * entry, the file name (relative when it is inside the list's folder), "artist - title" and the
 * seconds, with -1 when the length is unknown. Loading first gathers (name, entry) pairs in the
 * format's own way. It then resolves every name against the list's folder and splits the results
 * into existing files and missing names.
 */
#include "station/foreign_playlist.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <map>

#include "services/text_files.h"
#include "services/time_format.h"

using namespace Qt::StringLiterals;

namespace {

// A list line holds no line break.
QString oneLine(QString text) {
    // CR and LF become spaces, so a title or name cannot break the line-based format.
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    return text;
}

// The name to write for a file: relative when it lies in the list's folder or below.
QString nameInList(const QDir& folder, const QString& file) {
    // Example: for a list in /m, /m/a/b.mp3 is written as a/b.mp3, but /x/c.mp3 would be
    // ../x/c.mp3, so its absolute path is written instead.
    const QString relative = folder.relativeFilePath(file);
    return relative.startsWith(u"../"_s) || QDir::isAbsolutePath(relative) ? file : relative;
}

QString displayTitle(const PlaylistEntry& entry) {
    // With no artist, only the title is written, with no dash.
    if (entry.artist.isEmpty())
        return entry.title;
    return entry.artist + u" - "_s + entry.title;
}

// The file a list line names, or empty when the line is a web address.
QString resolve(const QDir& folder, QString name) {
    name = name.trimmed();
    // file: URLs become local paths. Any other name containing "://" is treated as a web address
    // and gives an empty result.
    if (name.startsWith(u"file:"_s, Qt::CaseInsensitive))
        return QUrl(name).toLocalFile();
    if (name.contains(u"://"_s))
        return {};
    // cleanPath removes "." and ".." parts. Example: sub/../a.mp3 in /m becomes /m/a.mp3.
    return QDir::cleanPath(folder.absoluteFilePath(name));
}

// What an entry's title line tells: its seconds and "artist - title".
void describe(PlaylistEntry& entry, int seconds, const QString& text) {
    // The split is at the first " - ", so "A - B - C" gives artist "A" and title "B - C".
    const qsizetype dash = text.indexOf(u" - "_s);
    entry.artist = dash < 0 ? QString() : text.left(dash).trimmed();
    entry.title = (dash < 0 ? text : text.mid(dash + 3)).trimmed();
    // Zero or negative seconds, such as -1, leave both duration fields as they were.
    if (seconds > 0) {
        entry.durationSeconds = QString::number(seconds);
        entry.durationText = FormatSeconds(seconds);
    }
}

}  // namespace

PlaylistFormat playlistFormatOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"m3u"_s || suffix == u"m3u8"_s)
        return PlaylistFormat::M3u;
    if (suffix == u"pls"_s)
        return PlaylistFormat::Pls;
    // Any other extension, including none, maps to Mvpl. saveForeignPlaylist() only checks for
    // PLS, so anything else is written as M3U.
    return PlaylistFormat::Mvpl;
}

bool saveForeignPlaylist(const QString& path, const std::vector<PlaylistEntry>& entries, QString* error) {
    const QDir folder = QFileInfo(path).absoluteDir();
    QStringList lines;
    if (playlistFormatOf(path) == PlaylistFormat::Pls) {
        lines << u"[playlist]"_s;
        // PLS keys are numbered from 1. The count ends up in NumberOfEntries after the entries.
        int n = 0;
        for (const auto& entry : entries) {
            const QString number = QString::number(++n);
            lines << u"File"_s + number + u'=' + oneLine(nameInList(folder, entry.file))
                  << u"Title"_s + number + u'=' + oneLine(displayTitle(entry))
                  << u"Length"_s + number + u'=' + QString::number(entry.seconds() > 0 ? entry.seconds() : -1);
        }
        lines << u"NumberOfEntries="_s + QString::number(n) << u"Version=2"_s;
    } else {
        lines << u"#EXTM3U"_s;
        for (const auto& entry : entries)
            lines << u"#EXTINF:"_s + QString::number(entry.seconds() > 0 ? entry.seconds() : -1) + u',' +
                         oneLine(displayTitle(entry))
                  << oneLine(nameInList(folder, entry.file));
    }
    return writeTextFile(path, {lines, TextEncoding::Utf8}, error);
}

std::optional<ForeignPlaylist> loadForeignPlaylist(const QString& path, TextRefusal* refusal) {
    const auto file = readTextFile(path, refusal);
    if (!file)
        return std::nullopt;
    const QDir folder = QFileInfo(path).absoluteDir();
    struct Named {
        QString name;
        PlaylistEntry entry;
    };
    std::vector<Named> named;
    if (playlistFormatOf(path) == PlaylistFormat::Pls) {
        // Keys may come in any order: gathered by number first.
        std::map<int, Named> byNumber;
        for (const QString& line : file->lines) {
            // For a line without "=", equals is -1, so key and value both take the whole line. The
            // check below then skips it.
            const qsizetype equals = line.indexOf(u'=');
            const QString key = line.left(equals).trimmed().toLower();
            const QString value = line.mid(equals + 1).trimmed();
            for (const QString& prefix : {u"file"_s, u"title"_s, u"length"_s}) {
                bool isNumber = false;
                // Example: key "file12" with prefix "file" gives number 12. A key that does not
                // start with the prefix, or has no number after it, sets isNumber false and is
                // skipped.
                const int number = key.startsWith(prefix) ? key.mid(prefix.size()).toInt(&isNumber) : 0;
                if (equals < 0 || !isNumber)
                    continue;
                Named& item = byNumber[number];
                if (prefix == u"file"_s)
                    item.name = value;
                else if (prefix == u"title"_s)
                    describe(item.entry, item.entry.seconds(), value);
                else
                    describe(item.entry, value.toInt(), displayTitle(item.entry));
            }
        }
        // std::map iterates in ascending number order, so entries come out numbered in sequence
        // whatever order the file used. Numbers that never got a File key are dropped.
        for (auto& [number, item] : byNumber)
            if (!item.name.isEmpty())
                named.push_back(std::move(item));
    } else {
        // pending carries the last #EXTINF info to the next path line, then resets so the info
        // does not carry over to later paths.
        PlaylistEntry pending;
        for (const QString& raw : file->lines) {
            const QString line = raw.trimmed();
            if (line.startsWith(u"#EXTINF:"_s, Qt::CaseInsensitive)) {
                // 8 is the length of "#EXTINF:".
                const QString info = line.mid(8);
                const qsizetype comma = info.indexOf(u',');
                // Without a comma, left(-1) passes the whole rest as the seconds and the title
                // stays empty. Example: "#EXTINF:123" gives 123 seconds.
                describe(pending, info.left(comma).toInt(), comma < 0 ? QString() : info.mid(comma + 1));
            } else if (!line.isEmpty() && !line.startsWith(u'#')) {
                named.push_back({line, pending});
                pending = {};
            }
        }
    }
    ForeignPlaylist list;
    for (auto& [name, entry] : named) {
        entry.file = resolve(folder, name);
        // Web addresses resolve to empty and land in missing, as do names that are not a regular
        // file.
        if (entry.file.isEmpty() || !QFileInfo(entry.file).isFile())
            list.missing << name;
        else
            list.entries.push_back(std::move(entry));
    }
    return list;
}
