/*
 * Checks findNextCell against a three-by-two table model: each case gives a starting cell, a
 * search request, an optional skip list and the cell it expects, or none. The starting cell and
 * the one-cell selection become model indexes before the call, and the found index turns back into
 * a row-column pair for comparison.
 */
#include "library/grid_find.h"

#include <gtest/gtest.h>

#include <QAbstractTableModel>
#include <QItemSelectionModel>

using namespace Qt::StringLiterals;

namespace {

// Read-only table built from rows of strings; the first row's length sets the column count, so
// every row must be at least that long, and only the display role yields text.
class TextGrid : public QAbstractTableModel {
public:
    explicit TextGrid(QList<QStringList> rows) : m_rows(std::move(rows)) {}
    int rowCount(const QModelIndex& = {}) const override { return int(m_rows.size()); }
    int columnCount(const QModelIndex& = {}) const override { return int(m_rows.value(0).size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        return role == Qt::DisplayRole ? QVariant(m_rows[index.row()][index.column()]) : QVariant();
    }

private:
    QList<QStringList> m_rows;
};

TEST(GridFind, WalksTheChosenWayThroughTheChosenCells) {
    TextGrid grid({{u"Кино"_s, u"Группа крови"_s}, {u"ДДТ"_s, u"Осень"_s}, {u"кино"_s, u"Кукушка"_s}});
    using D = GridFindRequest::Direction;
    using S = GridFindRequest::Scope;
    using Cell = std::pair<int, int>;
    // {-1,-1} means no cell, both as a starting point and as the result of a search that finds
    // nothing.
    const Cell none{-1, -1};
    const struct {
        Cell current;
        GridFindRequest request;
        Cell expected;
        QList<int> skip = {};
    } cases[] = {
        {none, {u"кино"_s}, {0, 0}},
        {{0, 0}, {u"кино"_s}, {2, 0}},  // case is ignored unless asked
        {{0, 0}, {u"Кино"_s, D::Down, S::AllCells, true}, none},
        {{0, 0}, {u"к"_s, D::Down}, {2, 0}},
        {{0, 0}, {u"к"_s, D::Right}, {0, 1}},
        {{2, 1}, {u"о"_s, D::Up}, {1, 1}},
        {{2, 1}, {u"ддт"_s, D::Left}, {1, 0}},
        {{1, 0}, {u"к"_s, D::Down, S::CurrentRow}, none},
        {{0, 1}, {u"к"_s, D::Down, S::CurrentColumn}, {2, 1}},
        {{0, 0}, {u"к"_s, D::Down, S::SelectedCells}, {2, 1}},  // only (2,1) is selected
        {none, {u"Кин"_s, D::Down, S::AllCells, false, true}, none},
        {none, {u"КИНО"_s, D::Down, S::AllCells, false, true}, {0, 0}},
        {none, {u"кино"_s}, none, {0}},
        {none, {u""_s}, none},
    };
    // The one selected cell for every case; only the SelectedCells scope uses it, so a Down search
    // for "к" from (0,0) passes over (2,0) and lands on (2,1).
    const QModelIndexList selected{grid.index(2, 1)};
    for (const auto& c : cases) {
        // No starting cell maps to an invalid index, so the search begins before the first cell,
        // and the first case finds (0,0).
        const QModelIndex current = c.current == none ? QModelIndex() : grid.index(c.current.first, c.current.second);
        const auto found = findNextCell(grid, current, selected, c.request, c.skip);
        const Cell got = found ? Cell{found->row(), found->column()} : none;
        EXPECT_EQ(got, c.expected) << c.request.text.toStdString() << " from " << c.current.first << ","
                                   << c.current.second;
    }
}

}  // namespace
