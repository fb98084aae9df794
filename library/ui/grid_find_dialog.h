#pragma once

#include <QDialog>

#include "library/grid_find.h"

class Prompt;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QTableView;

// The grid's find dialog "Поиск": each "OK" moves the grid's current cell to the next match, so the dialog can
// stay open for the one after. Not modal; it keeps the position the user gives it.
class GridFindDialog : public QDialog {
    Q_OBJECT
public:
    GridFindDialog(QTableView& grid, Prompt& prompt, QWidget* parent = nullptr);

    GridFindRequest request() const;
    // Moves to the next match; false (with "Ничего не найдено") when there is none.
    bool findNext();

private:
    QTableView& m_grid;
    Prompt& m_prompt;
    QLineEdit* m_text = nullptr;
    QButtonGroup* m_directions = nullptr;
    QButtonGroup* m_scopes = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QCheckBox* m_wholeCell = nullptr;
};
