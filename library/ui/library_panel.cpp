/*
 * Builds the library panel, which holds a toolbar, a quick-search row, the grid with a side strip
 * of add-to-air buttons, and a status bar. The grid's current row is kept in step with
 * LibraryTable in both directions. Dropped paths and the add dialogs feed ImportJob. The search
 * text, search column and header clicks drive LibrarySearch. Most menu and button actions are
 * passed on as signals for the owner to carry out. Before the grid's menu opens, the file-name
 * items are recomputed from the current record and the current column.
 */
#include "library/ui/library_panel.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QStandardPaths>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <iterator>

#include "library/file_name_fields.h"
#include "library/library_model.h"
#include "library/library_search.h"
#include "library/library_table.h"
#include "library/ui/grid_find_dialog.h"
#include "library/ui/import_progress.h"
#include "library/ui/library_grid_view.h"
#include "services/prompt.h"
#include "services/ui/font_fit.h"
#include "services/ui/named_widgets.h"
#include "services/ui/panel_status_bar.h"

using namespace Qt::StringLiterals;

namespace {

// The desktop where there is one; many a machine has none, and then the home folder is the place to start.
QString folderDialogStart() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
}

}  // namespace

LibraryPanel::LibraryPanel(LibraryTable& table, ImportJob& import, LibrarySearch& search, Prompt& prompt,
                           QWidget* parent)
    : QWidget(parent), m_table(table), m_import(import), m_search(search), m_prompt(prompt) {
    setObjectName(u"sPanel5"_s);

    m_grid = new LibraryGridView;
    // The model reads from the same LibraryTable the panel edits, and the panel owns it.
    m_model = new LibraryModel(m_table, this);
    m_grid->setModel(m_model);
    QList<int> widths;
    for (int column = 0; column < m_model->columnCount(); ++column)
        widths << LibraryModel::columnWidth(column);
    fitColumns(m_grid->horizontalHeader(), widths);
    // Column 0 keeps its fitted width and cannot be resized by the user.
    m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    // A grid move becomes the table's current row.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { m_table.setCurrentRow(current.row()); });
    connect(&m_table, &LibraryTable::currentRowChanged, this, [this](int row) {
        // The row check stops the echo of the grid's own move, and negative rows are ignored. The
        // column is kept but never below 1: with no current index (column -1) the new cell is in
        // column 1, while column 3 stays 3.
        if (row >= 0 && m_grid->currentIndex().row() != row)
            m_grid->setCurrentIndex(m_model->index(row, std::max(1, m_grid->currentIndex().column())));
    });
    // Drops go straight to the import without a table check.
    connect(m_grid, &LibraryGridView::pathsDropped, &m_import, &ImportJob::addPaths);

    auto* gridMenu = new QMenu(m_grid);
    gridMenu->setObjectName(u"pmDBList"_s);
    QAction* add = menuItem(gridMenu, u"N7"_s, u"Добавить файлы в конец списка эфира"_s);
    add->setShortcut(Qt::Key_Insert);
    connect(add, &QAction::triggered, this, &LibraryPanel::addToAirRequested);
    QAction* insert = menuItem(gridMenu, u"N6"_s, u"Добавить файлы в эфир перед выбранной позицией"_s);
    insert->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    connect(insert, &QAction::triggered, this, &LibraryPanel::insertToAirRequested);
    // The shortcuts of menu actions only work from a widget that holds them. Adding them to the
    // grid makes Insert and Shift+Insert work while the grid or a child has focus.
    for (QAction* action : {add, insert}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_grid->addAction(action);
    }
    connect(menuItem(gridMenu, u"N4"_s, u"Прослушать в проигрывателе"_s), &QAction::triggered, this,
            &LibraryPanel::previewRequested);
    gridMenu->addSeparator();
    connect(menuItem(gridMenu, u"N19"_s, u"Просмотр ID3 тегов"_s), &QAction::triggered, this,
            &LibraryPanel::showTagsRequested);
    connect(menuItem(gridMenu, u"N12"_s, u"Перечитать ID3 теги у выбранных файлов"_s), &QAction::triggered, this,
            &LibraryPanel::rereadSelectedTags);
    gridMenu->addMenu(buildFileNameMenu());
    gridMenu->addSeparator();
    // The grid edits on F2 only (a double-click has its own action); the item makes that findable.
    QAction* edit = menuItem(gridMenu, u"miEditCell"_s, u"Изменить значение (F2)"_s);
    // Opens the editor on the current cell, as F2 does.
    connect(edit, &QAction::triggered, this, [this] { m_grid->edit(m_grid->currentIndex()); });
    connect(gridMenu, &QMenu::aboutToShow, edit,
            [this, edit] { edit->setEnabled(m_model->flags(m_grid->currentIndex()).testFlag(Qt::ItemIsEditable)); });
    QAction* copy = menuItem(gridMenu, u"N32"_s, u"Копировать содержимое ячейки"_s);
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, this,
            [this] { QGuiApplication::clipboard()->setText(m_grid->selectedCellsText()); });
    connect(menuItem(gridMenu, u"N30"_s, u"Фильтровать по выбранной ячейке..."_s), &QAction::triggered, this,
            &LibraryPanel::requestFilterByCell);
    gridMenu->addSeparator();
    connect(menuItem(gridMenu, u"N18"_s, u"Открыть папку с этим файлом"_s), &QAction::triggered, this,
            &LibraryPanel::openFolderRequested);
    connect(menuItem(gridMenu, u"nRenameFile"_s, u"Переименовать файл..."_s), &QAction::triggered, this,
            &LibraryPanel::renameRequested);
    connect(menuItem(gridMenu, u"N9"_s, u"Удалить файлы из базы данных"_s), &QAction::triggered, this,
            &LibraryPanel::removeRowRequested);
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_grid->addAction(copy);
    // Captions of the file-name submenu are refreshed from the current record just before the menu
    // appears.
    connect(gridMenu, &QMenu::aboutToShow, this, &LibraryPanel::updateFileNameMenu);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, gridMenu,
            [this, gridMenu](const QPoint& at) { gridMenu->popup(m_grid->viewport()->mapToGlobal(at)); });

    // One status panel 50 wide. Table status and search status both write to it, so the latest
    // message wins.
    m_status = new PanelStatusBar(u"sbDB"_s, {50});
    m_status->setPanelText(0, u"Файлов: 0"_s);
    connect(&m_table, &LibraryTable::statusChanged, this,
            [this](const QString& text) { m_status->setPanelText(0, text); });

    // Parented to the panel and kept by nothing else; it lives as long as the panel does.
    new ImportProgress(m_import, this);
    connect(&m_import, &ImportJob::finished, this, &LibraryPanel::showImportResult);

    auto* searchRow = new QHBoxLayout;
    auto* columns = m_searchColumnButton = named(u"sSpeedButton6"_s, new QToolButton);
    auto* columnMenu = new QMenu(columns);
    columnMenu->setObjectName(u"pmFindTableColumns"_s);
    auto* columnGroup = new QActionGroup(columnMenu);
    auto* find = m_find = named(u"eFind"_s, new QLineEdit);
    find->setPlaceholderText(u"Поиск..."_s);
    // In the order of LibrarySearch::kColumns.
    const QString searchColumns[][2] = {
        {u"miFindArtist"_s, u"Исполнитель"_s}, {u"miFindTitle"_s, u"Название"_s}, {u"miFindAlbum"_s, u"Альбом"_s}};
    // i indexes both the caption table above and m_searchColumnItems, so the two must have the
    // same length and order.
    for (int i = 0; i < static_cast<int>(m_searchColumnItems.size()); ++i) {
        QAction* item = m_searchColumnItems[static_cast<size_t>(i)] =
            menuItem(columnMenu, searchColumns[i][0], searchColumns[i][1]);
        item->setCheckable(true);
        columnGroup->addAction(item);
        // Picking a column re-runs the quick search with the present text, so the results follow
        // the new column before the owner hears of it.
        connect(item, &QAction::triggered, this, [this, find, i] {
            setSearchColumn(i);
            m_search.quickSearch(find->text());
            Q_EMIT searchColumnChosen(i);
        });
    }
    // The menu starts with the search's current column checked. If no column matches, no item is
    // checked.
    for (int i = 0; i < static_cast<int>(std::size(LibrarySearch::kColumns)); ++i)
        if (LibrarySearch::kColumns[i] == m_search.column())
            setSearchColumn(i);
    columns->setMenu(columnMenu);
    // A click anywhere on the button opens the column menu at once.
    columns->setPopupMode(QToolButton::InstantPopup);
    searchRow->addWidget(columns);
    // Every change to the text starts a new quick search.
    connect(find, &QLineEdit::textChanged, &m_search, &LibrarySearch::quickSearch);
    connect(&m_search, &LibrarySearch::statusText, this,
            [this](const QString& text) { m_status->setPanelText(0, text); });
    searchRow->addWidget(find, 1);

    m_grid->horizontalHeader()->setSectionsClickable(true);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Columns with no library field are not sortable, and a click on them does nothing.
        if (const auto field = LibraryModel::fieldOfColumn(column))
            m_search.sortBy(*field);
    });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // The table's row is set before the signal, so whoever handles rowDoubleClicked reads the
        // clicked row as current.
        m_table.setCurrentRow(index.row());
        Q_EMIT rowDoubleClicked();
    });

    auto* gridRow = new QHBoxLayout;
    gridRow->addWidget(m_grid, 1);
    gridRow->addWidget(buildAddFilesStrip());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildToolBar());
    layout->addLayout(searchRow);
    layout->addLayout(gridRow, 1);
    layout->addWidget(m_status);
}

QWidget* LibraryPanel::buildToolBar() {
    auto* toolBar = named(u"sToolBar1"_s, new QToolBar);
    auto* add = iconButton(u"tbAdd"_s, u"Добавить файлы"_s, QStyle::SP_FileDialogNewFolder, true);
    auto* addMenu = new QMenu(add);
    addMenu->setObjectName(u"pmAddFiles"_s);
    connect(menuItem(addMenu, u"N13"_s, u"Добавить файлы..."_s), &QAction::triggered, this, &LibraryPanel::addFiles);
    connect(menuItem(addMenu, u"N14"_s, u"Добавить папку..."_s), &QAction::triggered, this, &LibraryPanel::addFolder);
    add->setMenu(addMenu);
    // With this popup mode the button body runs the default (add files) and its arrow opens the
    // menu.
    add->setPopupMode(QToolButton::MenuButtonPopup);
    connect(add, &QToolButton::clicked, this, &LibraryPanel::addFiles);

    auto* remove = iconButton(u"tbRemove"_s, u"Удалить файлы"_s, QStyle::SP_TrashIcon, true);
    auto* removeMenu = new QMenu(remove);
    removeMenu->setObjectName(u"pmRemoveFiles"_s);
    connect(menuItem(removeMenu, u"N15"_s, u"Удалить файлы из списка"_s), &QAction::triggered, this,
            &LibraryPanel::removeRowRequested);
    connect(menuItem(removeMenu, u"N16"_s, u"Удалить файлы с диска"_s), &QAction::triggered, this,
            &LibraryPanel::deleteFileRequested);
    remove->setMenu(removeMenu);
    remove->setPopupMode(QToolButton::MenuButtonPopup);
    // As with adding, a plain click takes the first menu entry, which removes rows from the list.
    connect(remove, &QToolButton::clicked, this, &LibraryPanel::removeRowRequested);

    auto* reread = iconButton(u"tbReadID3Tags"_s, u"Перечитать ID3 теги"_s, QStyle::SP_BrowserReload, true);
    connect(reread, &QToolButton::clicked, this, &LibraryPanel::rereadSelectedTags);

    toolBar->addWidget(add);
    toolBar->addWidget(remove);
    toolBar->addWidget(reread);
    auto* find = iconButton(u"ToolButton11"_s, u"Найти"_s, QStyle::SP_FileDialogContentsView, true);
    connect(find, &QToolButton::clicked, this, [this] {
        // Created once and reused, so the dialog keeps its entries and position. Raise and
        // activate bring it forward when it is already open behind the window.
        if (!m_findDialog)
            m_findDialog = new GridFindDialog(*m_grid, m_prompt, this);
        m_findDialog->show();
        m_findDialog->raise();
        m_findDialog->activateWindow();
    });
    toolBar->addWidget(find);
    auto* byCell =
        iconButton(u"ToolButton1"_s, u"Фильтровать по выбранной ячейке"_s, QStyle::SP_FileDialogListView, true);
    connect(byCell, &QToolButton::clicked, this, &LibraryPanel::requestFilterByCell);
    toolBar->addWidget(byCell);
    auto* filterOff = iconButton(u"ToolButton9"_s, u"Отключить фильтр"_s, QStyle::SP_DialogResetButton, true);
    connect(filterOff, &QToolButton::clicked, &m_search, &LibrarySearch::filterOff);
    toolBar->addWidget(filterOff);
    auto* presets = m_presets = named(u"cbFilterPreset"_s, new QComboBox);
    presets->setMinimumContentsLength(12);
    // activated fires only on a user choice, so setPresetNames refilling the box emits nothing.
    connect(presets, &QComboBox::activated, this, [this, presets] { Q_EMIT presetChosen(presets->currentText()); });
    toolBar->addWidget(presets);
    return toolBar;
}

QWidget* LibraryPanel::buildAddFilesStrip() {
    auto* strip = m_addFilesStrip = named(u"pAddFiles"_s, new QWidget);
    auto* layout = new QVBoxLayout(strip);
    layout->setContentsMargins(2, 0, 2, 0);
    const struct {
        QString name;
        QString hint;
        QStyle::StandardPixmap picture;
        // A member-function pointer to the signal each button emits, connected directly below.
        void (LibraryPanel::*request)();
    } buttons[] = {
        {u"bAddToPlaylist"_s, u"Добавить трек в конец списка"_s, QStyle::SP_ArrowRight,
         &LibraryPanel::addToAirRequested},
        {u"bInsertToPlaylist"_s, u"Добавить трек в текущее положение"_s, QStyle::SP_ArrowForward,
         &LibraryPanel::insertToAirRequested},
        {u"sSpeedButton10"_s, u"Добавить все треки в конец списка"_s, QStyle::SP_MediaSeekForward,
         &LibraryPanel::addAllToAirRequested},
    };
    for (const auto& b : buttons) {
        auto* button = iconButton(b.name, b.hint, b.picture, true);
        connect(button, &QToolButton::clicked, this, b.request);
        layout->addWidget(button);
    }
    layout->addStretch();
    return strip;
}

// A blank first entry lets the user choose an empty preset. Index -1 leaves nothing shown after
// each refill.
void LibraryPanel::setPresetNames(const QStringList& names) {
    m_presets->clear();
    m_presets->addItem(QString());
    m_presets->addItems(names);
    m_presets->setCurrentIndex(-1);
}

void LibraryPanel::setSearchColumn(int item) {
    // Out-of-range indexes are ignored. The search is not re-run here; callers that need it run it
    // themselves.
    if (item < 0 || item >= static_cast<int>(m_searchColumnItems.size()))
        return;
    QAction* chosen = m_searchColumnItems[static_cast<size_t>(item)];
    chosen->setChecked(true);
    m_searchColumnButton->setText(chosen->text());
    m_search.setColumn(LibrarySearch::kColumns[item]);
}

void LibraryPanel::setStatusText(const QString& text) {
    m_status->setPanelText(0, text);
}

QString LibraryPanel::searchText() const {
    return m_find->text();
}

void LibraryPanel::setAddFilesStripVisible(bool visible) {
    m_addFilesStrip->setVisible(visible);
}

void LibraryPanel::addFiles() {
    // Without an open table the dialogs never appear.
    if (!m_table.isOpen())
        return;
    const QStringList files = m_prompt.chooseOpenFiles(u"Добавить файлы"_s, u"MP3 (*.mp3)"_s);
    if (!files.isEmpty())
        m_import.addPaths(files);
}

void LibraryPanel::addFolder() {
    if (!m_table.isOpen())
        return;
    const auto folder = m_prompt.chooseFolder(u"Выберите папку"_s, folderDialogStart());
    // A cancelled folder dialog gives no value and nothing is imported.
    if (folder)
        m_import.addPaths({*folder});
}

void LibraryPanel::rereadSelectedTags() {
    if (!m_table.isOpen())
        return;
    std::vector<qint64> ids;
    // selectedRows falls back to the current row when nothing is selected. With neither, an empty
    // list is passed on.
    for (int row : m_grid->selectedRows())
        ids.push_back(m_table.idAt(row));
    m_import.rereadRows(ids);
}

void LibraryPanel::showImportResult(const QList<ImportJob::Failure>& failures) {
    // A clean import shows no message.
    if (failures.isEmpty())
        return;
    QStringList leftOut;
    QStringList kept;
    for (const ImportJob::Failure& failure : failures)
        (failure.rowKept ? kept : leftOut) << failure.path + u" — "_s + failure.error;
    QStringList parts;
    if (!leftOut.isEmpty())
        parts << u"Не добавлены в базу данных ("_s + QString::number(leftOut.size()) + u"):\n"_s + leftOut.join(u'\n');
    if (!kept.isEmpty())
        parts << u"Теги не перечитаны, строки базы данных остались как были ("_s + QString::number(kept.size()) +
                     u"):\n"_s + kept.join(u'\n');
    // With one failure of each kind the message has two counted sections separated by a blank
    // line.
    m_prompt.message(u"Marvolin"_s, parts.join(u"\n\n"_s), Prompt::Icon::Warning);
}

QMenu* LibraryPanel::buildFileNameMenu() {
    auto* menu = new QMenu(u"Заменить ID3 данные ячейки на"_s, this);
    menu->setObjectName(u"I1"_s);
    menu->menuAction()->setObjectName(u"I1"_s);
    // Item 3 is set apart by a separator and splits the name into artist and title. The items
    // before it replace the current cell's field.
    for (size_t i = 0; i < m_fileNameItems.size(); ++i) {
        if (i == 3)
            menu->addSeparator();
        // Each caption is kept apart from the action text, which has its "&" doubled; the signals
        // carry the caption as it is. Until the menu is first refreshed, each caption is this
        // placeholder.
        m_fileNameCaptions[i] = u"File"_s;
        QAction* item = m_fileNameItems[i] =
            menuItem(menu, u"miID3Data"_s + QString::number(i + 1), m_fileNameCaptions[i]);
        connect(item, &QAction::triggered, this, [this, i] {
            const auto field = selectedField();
            if (!field)
                return;
            if (i == 3)
                Q_EMIT splitIntoArtistAndTitleRequested(*field, m_fileNameCaptions[i]);
            else
                Q_EMIT replaceFieldRequested(*field, m_fileNameCaptions[i]);
        });
    }
    // Item 3 is the submenu's default action.
    menu->setDefaultAction(m_fileNameItems[3]);
    return menu;
}

std::optional<LibraryField> LibraryPanel::selectedField() const {
    // Empty when the current column has no library field or there is no current cell.
    return LibraryModel::fieldOfColumn(m_grid->currentIndex().column());
}

void LibraryPanel::updateFileNameMenu() {
    // Without an open table or a current record the captions from the last showing stay as they
    // were.
    const auto record = m_table.isOpen() ? m_table.currentRecord() : std::nullopt;
    if (!record)
        return;
    const FileNameCaptions captions = fileNameCaptions(QFileInfo(record->File).fileName(), selectedField());
    const std::array<const std::optional<QString>*, 4> shown{&captions.fromSeparator, &captions.withSpaces,
                                                             &captions.wholeName, &captions.artistAndTitle};
    for (size_t i = 0; i < shown.size(); ++i) {
        // Items 0–2 are hidden when their caption does not apply. Item 3 always stays visible and
        // keeps its previous caption when it has none.
        if (i < 3)
            m_fileNameItems[i]->setVisible(shown[i]->has_value());
        if (*shown[i]) {
            m_fileNameCaptions[i] = **shown[i];
            // Shown as it is: an "&" in a file name is no accelerator mark.
            m_fileNameItems[i]->setText(QString(m_fileNameCaptions[i]).replace(u'&', u"&&"_s));
        }
    }
}

void LibraryPanel::requestFilterByCell() {
    if (!m_table.isOpen())
        return;
    // The stored value, not the cell's text: a genre's cell shows its entries without their line ends.
    const QModelIndex cell = m_grid->currentIndex();
    const auto field = LibraryModel::fieldOfColumn(cell.column());
    // An invalid current cell gives no record. Then, as for a column with no field, the filter
    // dialog is asked for instead.
    const auto record = cell.isValid() ? m_table.record(m_table.idAt(cell.row())) : std::nullopt;
    if (field && record)
        Q_EMIT filterByCell(*field, record->value(*field).toString());
    else
        Q_EMIT filterDialogRequested();
}
