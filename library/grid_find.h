#pragma once

#include <QAbstractItemModel>
#include <QModelIndexList>
#include <QString>

#include <optional>

// Cell search of the library grid's find dialog: the next cell after the current one whose display text holds
// the text, walking the chosen way through the chosen cells. No wrap-around: the end of the walk means nothing
// further was found.
struct GridFindRequest {
    enum class Direction { Down, Right, Up, Left };
    enum class Scope { AllCells, CurrentRow, CurrentColumn, SelectedCells };

    QString text;
    Direction direction = Direction::Down;
    Scope scope = Scope::AllCells;
    bool matchCase = false;
    bool wholeCell = false;
};

// `current` may be invalid: the walk then starts at its first cell. `selected` is used for the selected-cells
// scope only. Columns in `skipColumns` are never searched.
std::optional<QModelIndex> findNextCell(const QAbstractItemModel& model, const QModelIndex& current,
                                        const QModelIndexList& selected, const GridFindRequest& request,
                                        const QList<int>& skipColumns = {});
