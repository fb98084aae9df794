#pragma once

#include <QStringList>
#include <QTableView>

// The library grid `DBGrid`: in-place editing, range selection, movable columns, and files or folders dropped
// from the desktop's file manager.
class LibraryGridView : public QTableView {
    Q_OBJECT
public:
    explicit LibraryGridView(QWidget* parent = nullptr);

    QList<int> selectedRows() const;
    // The selected cells as text: a tab between cells, a line end between rows; the current cell when none is
    // selected.
    QString selectedCellsText() const;

Q_SIGNALS:
    void pathsDropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
