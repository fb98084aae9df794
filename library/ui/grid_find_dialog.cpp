/*
 * Builds a non-modal find dialog for a table view and runs one search step per OK. The radio
 * groups' ids and the two check boxes make a GridFindRequest. findNext passes it to findNextCell
 * with the view's model, its current index and the columns without a field, then moves the current
 * index to the found cell. OK is wired to findNext only, so the dialog stays open for the next
 * search.
 */
#include "library/ui/grid_find_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include "library/library_model.h"
#include "services/prompt.h"
#include "services/ui/named_widgets.h"

using namespace Qt::StringLiterals;

namespace {

QGroupBox* radioGroup(const QString& title, const QStringList& texts, QButtonGroup* group) {
    auto* box = new QGroupBox(title);
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < texts.size(); ++i) {
        auto* radio = new QRadioButton(texts[i]);
        // The first radio is checked and the ids follow list order, so each group always has a
        // checked id, counting from 0.
        radio->setChecked(i == 0);
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    return box;
}

}  // namespace

GridFindDialog::GridFindDialog(QTableView& grid, Prompt& prompt, QWidget* parent)
    : QDialog(parent), m_grid(grid), m_prompt(prompt) {
    setObjectName(u"AdvGridFindDialog"_s);
    setWindowTitle(u"Поиск"_s);
    // Non-modal, so the grid can still be used while the dialog is open.
    setModal(false);

    m_text = named(u"eFindText"_s, new QLineEdit);
    auto* textRow = new QFormLayout;
    textRow->addRow(u"Текст:"_s, m_text);

    m_directions = new QButtonGroup(this);
    m_scopes = new QButtonGroup(this);
    auto* directions = radioGroup(
        u"Направление"_s,
        {u"Вперед (сверху вниз)"_s, u"Вперед (слева направо)"_s, u"Назад (снизу вверх)"_s, u"Назад (справа налево)"_s},
        m_directions);
    auto* scopes =
        radioGroup(u"Где искать"_s,
                   {u"Все ячейки"_s, u"Текущая строка"_s, u"Текущая колонка"_s, u"Выделенные ячейки"_s}, m_scopes);

    auto* options = new QGroupBox(u"Опции"_s);
    auto* optionsLayout = new QVBoxLayout(options);
    m_matchCase = new QCheckBox(u"С учетом регистра"_s);
    m_wholeCell = new QCheckBox(u"Только ячейка целиком"_s);
    optionsLayout->addWidget(m_matchCase);
    optionsLayout->addWidget(m_wholeCell);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(u"Отмена"_s, QDialogButtonBox::RejectRole);
    // Enter presses the default OK, so repeated Enter steps through the matches.
    connect(buttons, &QDialogButtonBox::accepted, this, &GridFindDialog::findNext);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* groups = new QHBoxLayout;
    groups->addWidget(directions);
    groups->addWidget(scopes);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(textRow);
    layout->addLayout(groups);
    layout->addWidget(options);
    layout->addWidget(buttons);
}

GridFindRequest GridFindDialog::request() const {
    // The radio order follows the direction and scope enums.
    return {m_text->text(), static_cast<GridFindRequest::Direction>(m_directions->checkedId()),
            static_cast<GridFindRequest::Scope>(m_scopes->checkedId()), m_matchCase->isChecked(),
            m_wholeCell->isChecked()};
}

bool GridFindDialog::findNext() {
    // With no model there is no search and no message.
    if (!m_grid.model())
        return false;
    // The "*" column holds no field and is never searched.
    QList<int> markerColumns;
    // Gathered anew on each search, so the list follows the model's current columns.
    for (int column = 0; column < m_grid.model()->columnCount(); ++column)
        if (!LibraryModel::fieldOfColumn(column))
            markerColumns << column;
    // Read fresh on each call, so a change to the text or options applies to the next OK without
    // reopening the dialog.
    const GridFindRequest find = request();
    // Listing a large selection is costly; only its own scope needs it.
    const QModelIndexList selected = find.scope == GridFindRequest::Scope::SelectedCells
                                         ? m_grid.selectionModel()->selectedIndexes()
                                         : QModelIndexList();
    // The current index is passed in, and it is moved to each found cell below.
    const auto cell = findNextCell(*m_grid.model(), m_grid.currentIndex(), selected, find, markerColumns);
    if (!cell) {
        m_prompt.message(windowTitle(), u"Ничего не найдено"_s, Prompt::Icon::Information);
        return false;
    }
    // The selected-cells scope keeps its selection; the other scopes select the found cell.
    const auto flags = find.scope == GridFindRequest::Scope::SelectedCells ? QItemSelectionModel::NoUpdate
                                                                           : QItemSelectionModel::ClearAndSelect;
    m_grid.selectionModel()->setCurrentIndex(*cell, flags);
    m_grid.scrollTo(*cell);
    return true;
}
