/*
 * Table model of the on-air queue, shown in the playlist view. Every change is wrapped in the
 * matching begin/end model calls so views stay in step. The same operations keep the running total
 * of seconds and shift the selected row, which never points past the entries. The current (on-air)
 * index only marks a row through OnAirRole, and changing it repaints the old and the new row. Drag
 * and drop carries a single row number under the entry MIME type, and the list also accepts rows
 * dragged from the library.
 */
#include "station/on_air_list.h"

#include <QMimeData>

#include "library/library_model.h"
#include "services/time_format.h"

using namespace Qt::StringLiterals;

const char* const OnAirList::kEntryMime = "application/x-marvolin-playlist-entry";

void OnAirList::append(const std::vector<PlaylistEntry>& entries) {
    // beginInsertRows with last < first would be invalid, so an empty batch returns early.
    if (entries.empty())
        return;
    // The whole batch is announced as one insertion, e.g. 3 existing entries plus 2 new ones give
    // rows 3 to 4.
    beginInsertRows({}, count(), count() + static_cast<int>(entries.size()) - 1);
    for (const auto& entry : entries) {
        m_entries.push_back(entry);
        m_totalSeconds += entry.seconds();
    }
    endInsertRows();
}

void OnAirList::insert(int index, const PlaylistEntry& entry) {
    // Out-of-range positions clamp, so -5 inserts at the top and a large index appends.
    index = std::clamp(index, 0, count());
    beginInsertRows({}, index, index);
    m_entries.insert(m_entries.begin() + index, entry);
    m_totalSeconds += entry.seconds();
    endInsertRows();
    // A selection at or below the inserted row moves down one row so it keeps pointing at the same
    // entry. No selection (-1) stays as it is.
    if (m_selected >= index)
        setSelected(m_selected + 1);
}

void OnAirList::removeAt(int index) {
    if (index < 0 || index >= count())
        return;
    beginRemoveRows({}, index, index);
    m_totalSeconds -= at(index).seconds();
    m_entries.erase(m_entries.begin() + index);
    endRemoveRows();
    // Removing the selected row clears the selection, and a selection further down moves up one
    // row.
    if (m_selected == index)
        setSelected(-1);
    else if (m_selected > index)
        setSelected(m_selected - 1);
}

void OnAirList::clear() {
    beginResetModel();
    m_entries.clear();
    m_totalSeconds = 0;
    endResetModel();
    // Called after the reset so the selection signal sees an empty list.
    setSelected(-1);
}

void OnAirList::moveEntry(int from, int to) {
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        return;
    // Qt's destination row counts positions before the move, so moving down needs to + 1. Moving
    // row 1 to 3 passes 4.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    const PlaylistEntry entry = at(from);
    m_entries.erase(m_entries.begin() + from);
    m_entries.insert(m_entries.begin() + to, entry);
    endMoveRows();
    // Only a selection on the moved entry follows it. Other rows that shift keep their old
    // selected index.
    if (m_selected == from)
        setSelected(to);
}

void OnAirList::reorder(std::vector<PlaylistEntry> entries) {
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
    // The same entries in a new order leave the total unchanged. The selected index is sent again
    // because it may now show another entry.
    Q_EMIT selectedChanged(m_selected);
}

void OnAirList::setArtistAndTitle(int index, const QString& artist, const QString& title) {
    auto& entry = m_entries[static_cast<size_t>(index)];
    entry.artist = artist;
    entry.title = title;
    // Artist and title are adjacent columns, so one range covers both.
    Q_EMIT dataChanged(this->index(index, ArtistColumn), this->index(index, TitleColumn));
}

void OnAirList::setSelected(int index) {
    // Any out-of-range index, including -2, becomes "no selection". Nothing is emitted when the
    // value does not change.
    if (index < -1 || index >= count())
        index = -1;
    if (index == m_selected)
        return;
    m_selected = index;
    Q_EMIT selectedChanged(index);
}

void OnAirList::setCurrentIndex(int row) {
    if (row == m_currentIndex)
        return;
    const int before = m_currentIndex;
    m_currentIndex = row;
    // Both rows are repainted so the mark moves, and rows outside the list (such as -1) are
    // skipped. The index itself is stored even when it is out of range.
    for (int r : {before, row})
        if (r >= 0 && r < count())
            Q_EMIT dataChanged(index(r, 0), index(r, ColumnCount - 1), {OnAirRole});
    Q_EMIT currentIndexChanged(row);
}

QString OnAirList::TotalAirtime() const {
    return FormatSeconds(m_totalSeconds);
}

void OnAirList::UpdatePlaylistStatus() {
    Q_EMIT statusChanged(u"Продолжительность эфира: "_s + TotalAirtime(), u"Треков: "_s + QString::number(count()));
}

int OnAirList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

int OnAirList::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OnAirList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    if (role == Qt::TextAlignmentRole && index.column() == DurationColumn)
        return Qt::AlignCenter;
    if (role == OnAirRole)
        return index.row() == m_currentIndex;
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const PlaylistEntry& entry = at(index.row());
    if (role == Qt::ToolTipRole)
        return entry.file;
    switch (index.column()) {
        case FileColumn:
            return entry.file;
        case ArtistColumn:
            return airNames(entry).artist;
        case TitleColumn:
            return airNames(entry).title;
        case DurationColumn:
            return entry.durationText;
        default:
            // SecondsColumn lands here and gives the raw number of seconds.
            return entry.durationSeconds;
    }
}

QVariant OnAirList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const headers[] = {"Файл", "Исполнитель", "Заголовок", "Длительность", "Длительность (сек)"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(headers[section]) : QVariant();
}

Qt::ItemFlags OnAirList::flags(const QModelIndex& index) const {
    // Drops are enabled on the invalid index too, so an entry can be dropped onto empty space
    // below the rows.
    Qt::ItemFlags f = QAbstractTableModel::flags(index) | Qt::ItemIsDropEnabled;
    if (index.isValid())
        f |= Qt::ItemIsDragEnabled;
    return f;
}

QStringList OnAirList::mimeTypes() const {
    // Accepts both its own entry drags and rows dragged from the library.
    return {QString::fromLatin1(kEntryMime), QString::fromLatin1(LibraryModel::kRowsMime)};
}

QMimeData* OnAirList::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty())
        return nullptr;
    auto* mime = new QMimeData;
    // Only the first index's row is written, as decimal text, so a drag moves one entry.
    mime->setData(QString::fromLatin1(kEntryMime), QByteArray::number(indexes.first().row()));
    return mime;
}

Qt::DropActions OnAirList::supportedDropActions() const {
    return Qt::MoveAction | Qt::CopyAction;
}
