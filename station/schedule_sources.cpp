/*
 * Turns a fired schedule entry into playlist entries. A "preset:" source asks the injected picker,
 * an existing directory gives its next MP3 by name, and an existing file is read as a playlist.
 * Each path marks what it returns with the Schedule origin, and fills problem when it returns
 * nothing. The folder turn is the only state kept between calls: one remembered file per folder
 * text.
 */
#include "station/schedule_sources.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "library/id3_tags.h"
#include "services/time_format.h"
#include "station/foreign_playlist.h"
#include "station/playlist_file.h"

using namespace Qt::StringLiterals;

ScheduleSources::ScheduleSources(PresetPick pick) : m_pick(std::move(pick)) {}

// The title stays empty unless a tag gives one. The duration is kept twice, formatted and as plain
// seconds. Without readable tags only the file and origin are set.
PlaylistEntry scheduledFileEntry(const QString& file) {
    PlaylistEntry entry{file, {}, {}, {}, {}, EntryOrigin::Schedule};
    if (const auto tags = readFileTags(file, TagTextCleaner())) {
        entry.artist = tags->artist;
        if (tags->titleTagged)
            entry.title = tags->title;
        entry.durationText = FormatSeconds(tags->duration);
        entry.durationSeconds = QString::number(tags->duration);
    }
    return entry;
}

std::vector<PlaylistEntry> ScheduleSources::entriesOf(const ScheduleEntry& entry, QString* problem) {
    const QString& source = entry.source;
    if (source.startsWith(presetSourcePrefix())) {
        const QString preset = source.mid(presetSourcePrefix().size()).trimmed();
        // With no picker set, the source acts like a preset with no track.
        auto picked = m_pick ? m_pick(preset) : std::nullopt;
        if (!picked) {
            *problem = u"в наборе фильтров \""_s + preset + u"\" нет доступных треков"_s;
            return {};
        }
        picked->origin = EntryOrigin::Schedule;
        return {*picked};
    }
    // A source that is neither an existing directory nor an existing file is reported, not
    // retried.
    const QFileInfo info(source);
    if (info.isDir())
        return fromFolder(source, problem);
    if (info.isFile())
        return fromPlaylist(source, problem);
    *problem = u"источник не найден: "_s + source;
    return {};
}

std::vector<PlaylistEntry> ScheduleSources::fromFolder(const QString& folder, QString* problem) {
    const QDir dir(folder);
    const QStringList names = dir.entryList({u"*.mp3"_s}, QDir::Files | QDir::Readable, QDir::Name);
    if (names.isEmpty()) {
        *problem = u"в папке нет файлов MP3: "_s + folder;
        return {};
    }
    // The next name after the one given last, so a file added or removed keeps the turn going.
    const QString last = QFileInfo(m_lastOfFolder.value(folder)).fileName();
    // With a.mp3, b.mp3 and c.mp3 and b.mp3 given last, the search finds c.mp3; after c.mp3 it
    // wraps to a.mp3. If b.mp3 was deleted meanwhile, it still lands on c.mp3.
    const auto next = std::upper_bound(names.begin(), names.end(), last);
    const QString file = dir.filePath(next == names.end() ? names.front() : *next);
    m_lastOfFolder.insert(folder, file);
    return {scheduledFileEntry(file)};
}

std::vector<PlaylistEntry> ScheduleSources::fromPlaylist(const QString& path, QString* problem) {
    std::vector<PlaylistEntry> entries;
    // The program's own format goes to LoadPlaylist and any other to the foreign reader; a file
    // neither reads gives an empty list and the problem.
    if (playlistFormatOf(path) == PlaylistFormat::Mvpl) {
        if (const auto content = LoadPlaylist(path))
            entries = content->entries;
    } else if (const auto content = loadForeignPlaylist(path)) {
        entries = content->entries;
    }
    if (entries.empty())
        *problem = u"в плейлисте нет записей: "_s + path;
    for (PlaylistEntry& entry : entries)
        entry.origin = EntryOrigin::Schedule;
    return entries;
}
