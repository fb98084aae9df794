#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <deque>

// The rows of the events window: time, kind with code, text. Rows are appended; beyond kMostRows the oldest go,
// so a station that fails all night keeps a window of bounded size (the files keep everything). GUI thread.
class LogRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        QString time;
        QString kind;
        QString text;
    };

    static constexpr size_t kMostRows = 10000;

    using QAbstractTableModel::QAbstractTableModel;

    void append(Row row);
    const std::deque<Row>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::deque<Row> m_rows;
};
