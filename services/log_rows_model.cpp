/*
 * A three-column table model over a deque of rows capped at kMostRows. append removes the front
 * row before inserting at the back, and wraps each change in its begin/end notification so that
 * attached views update row by row.
 */
#include "services/log_rows_model.h"

using namespace Qt::StringLiterals;

void LogRowsModel::append(Row row) {
    // At the cap the oldest row goes first, so the deque never exceeds kMostRows and the new row's
    // index is taken after the removal.
    if (m_rows.size() >= kMostRows) {
        beginRemoveRows({}, 0, 0);
        m_rows.pop_front();
        endRemoveRows();
    }
    const int at = static_cast<int>(m_rows.size());
    beginInsertRows({}, at, at);
    m_rows.push_back(std::move(row));
    endInsertRows();
}

int LogRowsModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int LogRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant LogRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    // Views ask only for rows below rowCount, so the index lies within the deque.
    const Row& row = m_rows[static_cast<size_t>(index.row())];
    switch (index.column()) {
        case 0:
            return row.time;
        case 1:
            return row.kind;
        default:
            // Column 2 and any later column show the text.
            return row.text;
    }
}

QVariant LogRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
        case 0:
            return u"Время"_s;
        case 1:
            return u"Тип"_s;
        default:
            return u"Описание"_s;
    }
}
