/*
 * Finds the next cell whose display text matches, by numbering every cell as one position in the
 * walk order of the chosen direction. cellAt and positionOf convert between positions and cells,
 * and inScope filters the cells by scope and skipped columns. The walk starts just past the
 * current cell and stops at the last position.
 */
#include "library/grid_find.h"

#include <QSet>

namespace {

bool matches(const QModelIndex& cell, const GridFindRequest& request) {
    const QString text = cell.data(Qt::DisplayRole).toString();
    const Qt::CaseSensitivity cs = request.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // wholeCell needs the whole text to be equal; otherwise a substring is enough. Case is
    // respected only with matchCase.
    return request.wholeCell ? text.compare(request.text, cs) == 0 : text.contains(request.text, cs);
}

}  // namespace

std::optional<QModelIndex> findNextCell(const QAbstractItemModel& model, const QModelIndex& current,
                                        const QModelIndexList& selected, const GridFindRequest& request,
                                        const QList<int>& skipColumns) {
    using D = GridFindRequest::Direction;
    using S = GridFindRequest::Scope;
    const int rows = model.rowCount();
    const int columns = model.columnCount();
    if (request.text.isEmpty() || rows == 0 || columns == 0)
        return std::nullopt;
    const bool backward = request.direction == D::Up || request.direction == D::Left;
    // Down and Up walk each column top to bottom before moving on; Right and Left walk by rows.
    const bool columnMajor = request.direction == D::Down || request.direction == D::Up;

    // Cells are walked as positions 0..rows*columns-1 in the direction's order.
    const qint64 count = qint64(rows) * columns;
    // Example with 3 rows and 2 columns: Down maps pos 4 to row 1, column 1; Up maps pos 4 to p 1,
    // which is row 1, column 0, and its pos 0 is the bottom-right cell.
    auto cellAt = [&](qint64 pos) {
        const qint64 p = backward ? count - 1 - pos : pos;
        return columnMajor ? std::pair{int(p % rows), int(p / rows)} : std::pair{int(p / columns), int(p % columns)};
    };
    // This is the inverse of cellAt, so adding 1 to the result gives the next cell in the same
    // order.
    auto positionOf = [&](int row, int column) {
        const qint64 p = columnMajor ? qint64(column) * rows + row : qint64(row) * columns + column;
        return backward ? count - 1 - p : p;
    };

    // The selected cells are gathered only for that scope, so lookups are cheap as the walk goes
    // on.
    QSet<std::pair<int, int>> chosen;
    if (request.scope == S::SelectedCells)
        for (const QModelIndex& cell : selected)
            chosen.insert({cell.row(), cell.column()});
    auto inScope = [&](int row, int column) {
        if (skipColumns.contains(column))
            return false;
        switch (request.scope) {
            case S::AllCells:
                return true;
            case S::CurrentRow:
                return current.isValid() && row == current.row();
            case S::CurrentColumn:
                return current.isValid() && column == current.column();
            case S::SelectedCells:
                return chosen.contains({row, column});
        }
        return false;
    };

    // Starting one past the current cell means the current cell is never returned again; with no
    // current cell the walk starts at position 0.
    for (qint64 pos = current.isValid() ? positionOf(current.row(), current.column()) + 1 : 0; pos < count; ++pos) {
        const auto [row, column] = cellAt(pos);
        if (!inScope(row, column))
            continue;
        const QModelIndex cell = model.index(row, column);
        if (matches(cell, request))
            return cell;
    }
    return std::nullopt;
}
