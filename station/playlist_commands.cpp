/*
 * Carries out the operator's commands on the on-air list, drawing tracks from LibraryTable and
 * turning each record into an entry with entryFromRecord. A file is checked on disk before it goes
 * on the list; a missing one leads to the prompt of ConfirmRemoveMissingTrack and is left off.
 * Where an insert, removal or move shifts positions, currentIndex moves with it so the same entry
 * stays on air, and most commands end with UpdatePlaylistStatus and ShowNowPlaying. Playlist files
 * go by their extension either to the program's own format or to the foreign-list functions, which
 * also offer unknown files to the library.
 */
#include "station/playlist_commands.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>

#include "library/library_table.h"
#include "library/missing_track.h"
#include "library/tag_text.h"
#include "services/event_log.h"
#include "services/options.h"
#include "services/prompt.h"
#include "station/foreign_playlist.h"
#include "station/on_air_list.h"
#include "station/playlist_file.h"

using namespace Qt::StringLiterals;

namespace {

// Library rows are read this many at a time when the whole library goes on air.
constexpr size_t kAddAllBlock = 512;

const auto kCaption = u"Marvolin"_s;
const auto kPlaylistFilter =
    u"Marvolin Playlist (*.mvpl);;M3U (*.m3u);;M3U8 (*.m3u8);;PLS (*.pls);;Все плейлисты (*.mvpl *.m3u *.m3u8 *.pls)"_s;
// The missing files one message names; the rest are counted.
constexpr qsizetype kMostMissingNamed = 20;

// Where the entry at `on` stands after the entry at `from` moved to `to`.
int followMove(int on, int from, int to) {
    // Worked cases: with `on` 3, a move from 1 to 5 gives 2, as the entries after 1 close up; a
    // move from 5 to 2 gives 4, as those from 2 on shift down; a move from 3 gives its new place;
    // a move wholly before or after 3 leaves it at 3.
    if (from == on)
        return to;
    if (from < on && to >= on)
        return on - 1;
    if (from > on && to <= on)
        return on + 1;
    return on;
}

}  // namespace

PlaylistCommands::PlaylistCommands(OnAirList& list, LibraryTable& library, EventLog& log, Prompt& prompt,
                                   Options& options, QObject* parent)
    : QObject(parent), m_list(list), m_library(library), m_log(log), m_prompt(prompt), m_options(options) {}

void PlaylistCommands::logAdded(const QString& path) {
    m_log.LogEvent(u"Файл \""_s + path + u"\" добавлен в эфир"_s);
}

// Only the disk is checked here; whether the library row goes is left to
// ConfirmRemoveMissingTrack, and the caller just leaves the file off the list.
bool PlaylistCommands::fileIsThere(const QString& path) {
    if (QFileInfo::exists(path))
        return true;
    ConfirmRemoveMissingTrack(m_library, m_prompt, path);
    return false;
}

// The entry is built from the library's current record, not from `path`, which serves only for the
// disk check and the log, so the caller must have that record current. Nothing is added while the
// library is closed or has no current record.
void PlaylistCommands::AddToAir(const QString& path) {
    if (!fileIsThere(path) || !m_library.isOpen())
        return;
    const auto record = m_library.currentRecord();
    if (!record)
        return;
    m_list.append({entryFromRecord(*record)});
    m_list.UpdatePlaylistStatus();
    logAdded(path);
    Q_EMIT ShowNowPlaying();
}

void PlaylistCommands::InsertToAir(const QString& path) {
    // A missing file is caught here too: an entry that cannot play would stop the station on it.
    if (!m_library.isOpen() || !fileIsThere(path))
        return;
    const int before = m_list.selected();
    // With under two entries or nothing selected there is no entry to insert before, so the record
    // is appended instead.
    if (m_list.count() < 2 || before < 0) {
        AddToAir(path);
        return;
    }
    const auto record = m_library.currentRecord();
    if (!record)
        return;
    // Inserting before the selected entry shifts it and every later one down by one: with entry 3
    // on air, an insert before 2 or before 3 moves it to 4.
    m_list.insert(before, entryFromRecord(*record));
    // The entry on air stays on air.
    if (before <= m_list.currentIndex())
        m_list.setCurrentIndex(m_list.currentIndex() + 1);
    m_list.UpdatePlaylistStatus();
    logAdded(path);
    Q_EMIT ShowNowPlaying();
}

void PlaylistCommands::addCurrentRecord() {
    // A closed library yields no record, so nothing is added; AddToAir gets the record's own file,
    // so its disk check and log name the same track.
    if (const auto record = m_library.isOpen() ? m_library.currentRecord() : std::nullopt)
        AddToAir(record->File);
}

void PlaylistCommands::insertCurrentRecord() {
    if (const auto record = m_library.isOpen() ? m_library.currentRecord() : std::nullopt)
        InsertToAir(record->File);
}

void PlaylistCommands::addAllToAir() {
    if (!m_library.isOpen() || m_library.recordCount() == 0)
        return;
    // The rows as they stand now: a missing file's row may go while they are added.
    std::vector<qint64> all;
    all.reserve(static_cast<size_t>(m_library.recordCount()));
    for (int row = 0; row < m_library.recordCount(); ++row)
        all.push_back(m_library.idAt(row));
    std::vector<PlaylistEntry> entries;
    entries.reserve(all.size());
    std::vector<qint64> ids;
    for (size_t i = 0; i < all.size(); ++i) {
        ids.push_back(all[i]);
        // Ids are gathered until a block is full or the last id is reached, then read in one call:
        // 1100 rows give blocks of 512, 512 and 76.
        if (ids.size() < kAddAllBlock && i + 1 < all.size())
            continue;
        // The block comes back in the database's order; the list takes the table's.
        QHash<qint64, TrackRecord> byId;
        for (TrackRecord& record : m_library.records(ids))
            byId.emplace(record.ID, std::move(record));
        for (qint64 id : ids) {
            // An id the read does not return, such as a row gone since the ids were taken, finds
            // nothing in byId and is skipped.
            const auto found = byId.constFind(id);
            if (found == byId.cend())
                continue;
            const TrackRecord& record = found.value();
            // Each missing file may raise its own prompt, so a library with many missing files
            // asks once per file.
            if (!fileIsThere(record.File))
                continue;
            entries.push_back(entryFromRecord(record));
            logAdded(record.File);
        }
        ids.clear();
    }
    // The library's cursor is left on its last row, and all entries go on the list in one append,
    // after every block was read.
    m_library.setCurrentRow(m_library.recordCount() - 1);
    m_list.append(entries);
    m_list.UpdatePlaylistStatus();
    Q_EMIT ShowNowPlaying();
}

void PlaylistCommands::dropLibraryRows(const std::vector<qint64>& ids, int before) {
    if (!m_library.isOpen())
        return;
    // A `before` below 0 or past the end means the end: with 4 entries, -1 and 7 both give 4.
    int at = before < 0 || before > m_list.count() ? m_list.count() : before;
    for (qint64 id : ids) {
        const auto record = m_library.record(id);
        if (!record || !fileIsThere(record->File))
            continue;
        m_list.insert(at, entryFromRecord(*record));
        // An insert at or before the entry on air pushes it down; the second test leaves the index
        // alone when the entry went on at the very end. `at` then grows, so the dropped rows keep
        // their order.
        if (at <= m_list.currentIndex() && at < m_list.count() - 1)
            m_list.setCurrentIndex(m_list.currentIndex() + 1);
        ++at;
        logAdded(record->File);
    }
    m_list.UpdatePlaylistStatus();
    Q_EMIT ShowNowPlaying();
}

void PlaylistCommands::RemoveFromAir(const QString& pathRef) {
    const QString path = pathRef;  // the caller's text may belong to the entry that goes
    const auto& entries = m_list.entries();
    // Only the first entry with that file goes, even where the list holds it more than once.
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.file == path; });
    if (found == entries.end())
        return;
    const int index = static_cast<int>(found - entries.begin());
    m_list.removeAt(index);
    m_list.UpdatePlaylistStatus();
    m_log.LogEvent(u"Файл \""_s + path + u"\" удален из эфира"_s);
    // Removing an entry before the one on air shifts it up by one; removing the on-air entry
    // itself leaves the index where it was.
    if (index < m_list.currentIndex())
        m_list.setCurrentIndex(m_list.currentIndex() - 1);
    Q_EMIT ShowNowPlaying();
}

void PlaylistCommands::removeSelected() {
    if (m_list.selected() >= 0)
        RemoveFromAir(m_list.at(m_list.selected()).file);
}

void PlaylistCommands::clear() {
    // Nothing is cleared unless the operator answers yes.
    if (!m_prompt.askYesNo(kCaption, u"Вы действительно хотите очистить плейлист?"_s))
        return;
    m_list.clear();
    m_list.UpdatePlaylistStatus();
    Q_EMIT ShowNowPlaying();
    m_log.LogEvent(u"Очистка плейлиста"_s);
}

void PlaylistCommands::refresh() {
    m_list.UpdatePlaylistStatus();
    Q_EMIT refreshed();
}

void PlaylistCommands::moveAfterCurrent() {
    const int from = m_list.selected();
    if (from < 0)
        return;
    // Taken out, the entry on air may move up by one; the entry goes right after it, or to the end.
    const int onAir = from < m_list.currentIndex() ? m_list.currentIndex() - 1 : m_list.currentIndex();
    // With 6 entries and entry 3 on air, moving entry 0 gives onAir 2 and `to` 3, so it lands
    // right after; with entry 5 on air, moving entry 1 gives onAir 4 and `to` 5, the end.
    const int to = std::min(onAir + 1, m_list.count() - 1);
    // The entry on air itself is never moved, but the list is still shown again.
    if (from != m_list.currentIndex()) {
        m_list.moveEntry(from, to);
        m_list.setCurrentIndex(followMove(m_list.currentIndex(), from, to));
    }
    Q_EMIT ShowNowPlaying();
}

void PlaylistCommands::shuffle() {
    // With rbPlayModeRemovePrev set, entry 0 keeps its place and only the rest is shuffled; fewer
    // than two entries to shuffle leave the list as it is. The generator is m_random, which
    // seedShuffle can fix.
    const int first = m_options.flag(Opt::rbPlayModeRemovePrev) ? 1 : 0;
    if (m_list.count() - first < 2)
        return;
    std::vector<PlaylistEntry> entries = m_list.entries();
    std::shuffle(entries.begin() + first, entries.end(), m_random);
    m_list.reorder(std::move(entries));
    Q_EMIT ShowNowPlaying();
    m_log.LogEvent(u"Перемешивание плейлиста"_s);
}

void PlaylistCommands::dragEntry(int from, int to) {
    // A move onto itself, or with either index outside the list, is ignored.
    if (from == to || from < 0 || to < 0 || from >= m_list.count() || to >= m_list.count())
        return;
    m_list.moveEntry(from, to);
    m_list.setCurrentIndex(followMove(m_list.currentIndex(), from, to));
    Q_EMIT ShowNowPlaying();
}

void PlaylistCommands::showCurrent() {
    const int current = m_list.currentIndex();
    // Nothing happens while no entry is selected or no valid entry is on air.
    if (m_list.selected() < 0 || current < 0 || current >= m_list.count())
        return;
    m_list.setSelected(current);
    Q_EMIT currentShown(current);
}

void PlaylistCommands::updateTagData() {
    const int index = m_list.selected();
    // LocateTrack makes the entry's file the library's current record, which currentRecord then
    // reads; a file the library lacks leaves the entry as it was.
    if (index < 0 || !m_library.isOpen() || !m_library.LocateTrack(m_list.at(index).file))
        return;
    if (const auto record = m_library.currentRecord())
        m_list.setArtistAndTitle(index, record->Artist, record->Title);
}

void PlaylistCommands::findInLibrary() {
    const int index = m_list.selected();
    if (index < 0 || !m_library.isOpen())
        return;
    // The same lookup as updateTagData, telling the operator when it finds nothing.
    if (!m_library.LocateTrack(m_list.at(index).file))
        m_prompt.message(kCaption, u"Трек в базе данных не найден!"_s, Prompt::Icon::Information);
}

void PlaylistCommands::select(int from, const QString& text) {
    if (m_list.count() == 0 || text.isEmpty())
        return;
    // The match is case-insensitive, on the artist or the title as m_searchColumn says; with no
    // match the selection stays.
    const QString needle = text.toLower();
    for (int i = from; i < m_list.count(); ++i) {
        const PlaylistEntry& entry = m_list.at(i);
        const QString& field = m_searchColumn == SearchColumn::Artist ? entry.artist : entry.title;
        if (field.toLower().contains(needle)) {
            m_list.setSelected(i);
            return;
        }
    }
}

void PlaylistCommands::search(const QString& text) {
    select(0, text);
}

void PlaylistCommands::searchNext(const QString& text) {
    const int next = m_list.selected() + 1;
    select(next < m_list.count() - 1 ? next : 0, text);
}

bool PlaylistCommands::SavePlaylist(const QString& path) {
    // Such a name is saved with spaces in place of what the format cannot hold; the real one goes to the log.
    for (const PlaylistEntry& entry : m_list.entries())
        if (singleLineField(entry.file) != entry.file)
            m_log.LogEvent(u"Имя файла не помещается в плейлист "_s + path + u": "_s + entry.file);
    QString error;
    // Only the program's own format keeps the index of the entry on air; on failure the reason
    // goes to the error log and false comes back.
    const bool saved = playlistFormatOf(path) == PlaylistFormat::Mvpl
                           ? ::SavePlaylist(path, m_list.entries(), m_list.currentIndex(), &error)
                           : saveForeignPlaylist(path, m_list.entries(), &error);
    if (saved)
        return true;
    m_log.LogError(u"Не удалось сохранить плейлист в файл "_s + path + u": "_s + error);
    return false;
}

void PlaylistCommands::LoadPlaylist(const QString& path) {
    if (playlistFormatOf(path) != PlaylistFormat::Mvpl) {
        loadForeign(path);
        return;
    }
    TextRefusal refusal = TextRefusal::None;
    const auto content = ::LoadPlaylist(path, &refusal);
    // A refused file is set aside and told before the result is checked.
    if (refusal != TextRefusal::None)
        setAside(path, refusal);
    if (!content)
        return;
    // The index from the file's first line is applied as read, and the entries are appended to
    // what the list already holds.
    if (content->currentIndex)
        m_list.setCurrentIndex(*content->currentIndex);
    m_list.append(content->entries);
    m_list.UpdatePlaylistStatus();
}

void PlaylistCommands::loadForeign(const QString& path) {
    TextRefusal refusal = TextRefusal::None;
    const auto content = loadForeignPlaylist(path, &refusal);
    if (refusal != TextRefusal::None)
        setAside(path, refusal);
    if (!content)
        return;
    std::vector<PlaylistEntry> entries;
    bool added = false;
    for (const PlaylistEntry& listed : content->entries) {
        // A file the library lacks is offered through addToLibrary, which must finish within the
        // emit for the second lookup to find it.
        auto id = m_library.LookupTrackID(listed.file);
        if (!id) {
            Q_EMIT addToLibrary(listed.file);
            id = m_library.LookupTrackID(listed.file);
            added = added || id.has_value();
        }
        const auto record = id ? m_library.record(*id) : std::nullopt;
        // A known file takes the library's artist, title and durations; an unknown one keeps the
        // fields the list file gave.
        entries.push_back(record ? entryFromRecord(*record) : listed);
    }
    // The library view is refreshed once, and only when something was added.
    if (added)
        m_library.refresh();
    m_list.append(entries);
    m_list.UpdatePlaylistStatus();
    if (content->missing.isEmpty())
        return;
    // At most 20 names are shown: 23 missing files give 20 names and a line counting the other 3.
    QStringList named = content->missing.mid(0, kMostMissingNamed);
    if (content->missing.size() > kMostMissingNamed)
        named << u"… и ещё "_s + QString::number(content->missing.size() - kMostMissingNamed);
    m_prompt.message(kCaption, u"Файлы из плейлиста "_s + path + u" не найдены:\r\n"_s + named.join(u"\r\n"_s),
                     Prompt::Icon::Warning);
}

void PlaylistCommands::setAside(const QString& path, TextRefusal why) {
    // The text setAsideBadTextFile returns is both logged as an error and shown.
    const QString text = setAsideBadTextFile(path, why);
    m_log.LogError(text);
    m_prompt.message(kCaption, text, Prompt::Icon::Warning);
}

void PlaylistCommands::saveWithDialog() {
    auto path = m_prompt.chooseSaveFile(u"Сохранить плейлист в файл"_s, kPlaylistFilter, u"CurrentPlaylist.mvpl"_s);
    if (!path)
        return;
    // A name without extension gets ".mvpl", so "show" is saved as show.mvpl in the program's own
    // format.
    if (QFileInfo(*path).suffix().isEmpty())
        *path += u".mvpl"_s;
    if (!SavePlaylist(*path))
        m_prompt.message(kCaption, u"Не удалось сохранить плейлист в файл "_s + *path, Prompt::Icon::Warning);
}

void PlaylistCommands::loadWithDialog() {
    if (const auto file = m_prompt.chooseOpenFile(u"Загрузить плейлист из файла"_s, kPlaylistFilter))
        LoadPlaylist(*file);
}

void PlaylistCommands::libraryRowActivated() {
    // Values other than 0 and 1 make a double-click do nothing.
    const int action = m_options.integer(Opt::cbFileListDBActionDblClick);
    if (action == 0)
        previewCurrentRecord();
    else if (action == 1)
        addCurrentRecord();
}

void PlaylistCommands::previewCurrentRecord() {
    if (const auto record = m_library.isOpen() ? m_library.currentRecord() : std::nullopt)
        Q_EMIT previewRequested(record->File);
}

void PlaylistCommands::previewSelectedEntry() {
    if (m_list.selected() >= 0)
        Q_EMIT previewRequested(m_list.at(m_list.selected()).file);
}
