#pragma once

#include <QTableView>

#include <vector>

// The view `PlayList` of the on-air list: whole rows, one selected, read-only, drags starting at once. An entry
// dragged within the list ends where it is dropped; library rows dropped on it are put before the entry under
// the mouse (at the end without one).
class OnAirListView : public QTableView {
    Q_OBJECT
public:
    explicit OnAirListView(QWidget* parent = nullptr);

Q_SIGNALS:
    void entryDragged(int from, int to);
    void libraryRowsDropped(const std::vector<qint64>& ids, int before);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
