#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <vector>

// The rows of the events window: time, kind with code, text. Rows are only ever appended. GUI thread.
class LogRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        QString time;
        QString kind;
        QString text;
    };

    using QAbstractTableModel::QAbstractTableModel;

    void append(Row row);
    const std::vector<Row>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<Row> m_rows;
};
