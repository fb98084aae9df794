#pragma once

#include <QAbstractTableModel>
#include <QHash>

#include <optional>

#include "library/track_record.h"

class LibraryTable;

// The library grid's model: the fixed "*" column and eleven field columns (the loudness one hidden at first) over the
// table's rows in their current order. Rows are read in blocks as the view asks for them, so a large library opens at
// once. Edits of the user's go through the table (which writes the tag back first). GUI thread.
class LibraryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LibraryModel(LibraryTable& table, QObject* parent = nullptr);

    // Dragged rows carry this type: their IDs, separated by commas.
    static const char* const kRowsMime;

    // The field shown in a grid column; none for the "*" column.
    static std::optional<LibraryField> fieldOfColumn(int column);
    static int columnOfField(LibraryField field);
    static int columnWidth(int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

private:
    const TrackRecord* row(int r) const;
    void resetRows();
    void refreshRow(qint64 id);

    LibraryTable& m_table;
    mutable QHash<qint64, TrackRecord> m_cache;
};
