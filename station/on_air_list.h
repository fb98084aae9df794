#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <vector>

#include "station/playlist_entry.h"

// The on-air list: the queue the station plays, shown by the view `PlayList` with five columns (file and
// seconds hidden). It keeps the index of the entry on air, its one selected entry and the total air time, kept up to
// date as entries come and go. Read-only for the view's user; entries move only through the operations here. GUI
// thread.
class OnAirList : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        FileColumn,
        ArtistColumn,
        TitleColumn,
        DurationColumn,
        SecondsColumn,
        ColumnCount,
    };

    // True for the entry on air.
    static constexpr int OnAirRole = Qt::UserRole + 1;
    // What put the entry there (EntryOrigin as an int).
    static constexpr int OriginRole = Qt::UserRole + 2;

    // Drags of entries within the list carry this type: the entry's index.
    static const char* const kEntryMime;

    using QAbstractTableModel::QAbstractTableModel;

    const std::vector<PlaylistEntry>& entries() const { return m_entries; }
    int count() const { return static_cast<int>(m_entries.size()); }
    const PlaylistEntry& at(int index) const { return m_entries[static_cast<size_t>(index)]; }

    void append(const std::vector<PlaylistEntry>& entries);
    void insert(int index, const PlaylistEntry& entry);
    void removeAt(int index);
    void clear();
    // Takes the entry at `from` out and puts it back so that it stands at `to`.
    void moveEntry(int from, int to);
    // Replaces every entry, keeping the count (a reordering).
    void reorder(std::vector<PlaylistEntry> entries);
    void setArtistAndTitle(int index, const QString& artist, const QString& title);

    // The entry on air: the one fact the station, the list's mark and the index label all read.
    void setCurrentIndex(int index);
    int currentIndex() const { return m_currentIndex; }

    int selected() const { return m_selected; }
    void setSelected(int index);

    qint64 totalSeconds() const { return m_totalSeconds; }
    // "Продолжительность эфира: " and the total; "Треков: " and the count.
    void UpdatePlaylistStatus();
    QString TotalAirtime() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override;

Q_SIGNALS:
    void statusChanged(const QString& airtime, const QString& count);
    void selectedChanged(int index);
    void currentIndexChanged(int index);

private:
    std::vector<PlaylistEntry> m_entries;
    qint64 m_totalSeconds = 0;
    int m_selected = -1;
    int m_currentIndex = 0;
};
