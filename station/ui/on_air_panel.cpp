/*
 * Assembles the on-air panel: a tool bar, a search row, the list view over the OnAirList model and
 * a two-panel status bar. Each control is wired either to PlaylistCommands or to the panel's own
 * signals. Selection is kept in step both ways between the view and the list's selected row, and
 * the list's status signal feeds the status bar. The tool bar, the context menu and the Delete
 * shortcut all route removals, previews and refreshes to the same command objects. The view is
 * created first because the selection wiring, the shortcut and buildContextMenu all use m_view.
 */
#include "station/ui/on_air_panel.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "services/ui/font_fit.h"
#include "services/ui/named_widgets.h"
#include "services/ui/panel_status_bar.h"
#include "station/on_air_list.h"
#include "station/playlist_commands.h"
#include "station/ui/auto_fill_button.h"
#include "station/ui/on_air_list_view.h"

using namespace Qt::StringLiterals;

OnAirPanel::OnAirPanel(OnAirList& list, PlaylistCommands& commands, Options& options, QWidget* parent)
    : QWidget(parent), m_list(list), m_commands(commands) {
    setObjectName(u"sPanel6"_s);
    setMinimumWidth(320);

    m_view = new OnAirListView;
    m_view->setModel(&m_list);
    // The file and seconds columns stay in the model but are not shown.
    m_view->setColumnHidden(OnAirList::FileColumn, true);
    m_view->setColumnHidden(OnAirList::SecondsColumn, true);
    fitColumns(m_view->horizontalHeader(), {0, 120, 145, 45, 1});
    // The title takes what the panel has left, so the captions fit the panel's least width without scrolling.
    m_view->horizontalHeader()->setSectionResizeMode(OnAirList::TitleColumn, QHeaderView::Stretch);

    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { m_list.setSelected(current.row()); });
    // The list's selection comes back here. -1 clears the view's selection, and a row the view
    // already has current is not selected again, so a change that began in the view ends at this
    // point.
    connect(&m_list, &OnAirList::selectedChanged, this, [this](int row) {
        if (row < 0)
            m_view->clearSelection();
        else if (m_view->currentIndex().row() != row)
            m_view->selectRow(row);
    });
    // What a double-click does is left to whoever handles entryActivated.
    connect(m_view, &QAbstractItemView::doubleClicked, this, &OnAirPanel::entryActivated);
    // Reordering and library drops from the view go straight to the commands; the view never
    // changes the model itself.
    connect(m_view, &OnAirListView::entryDragged, &m_commands, &PlaylistCommands::dragEntry);
    connect(m_view, &OnAirListView::libraryRowsDropped, &m_commands, &PlaylistCommands::dropLibraryRows);
    // Showing the current entry focuses the view and scrolls that entry's row to the top.
    connect(&m_commands, &PlaylistCommands::currentShown, this, [this](int row) {
        m_view->setFocus();
        m_view->scrollTo(m_list.index(row, OnAirList::ArtistColumn), QAbstractItemView::PositionAtTop);
    });
    // As a WidgetShortcut, Delete removes only while the view itself has focus, so Delete in the
    // search field still edits text.
    auto* remove = new QShortcut(QKeySequence::Delete, m_view, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, &m_commands, &PlaylistCommands::removeSelected);
    buildContextMenu();

    m_status = new PanelStatusBar(u"sbPL"_s, {218, 50});
    // The airtime text goes to panel 0 and the entry count to panel 1.
    connect(&m_list, &OnAirList::statusChanged, this, [this](const QString& airtime, const QString& count) {
        m_status->setPanelText(0, airtime);
        m_status->setPanelText(1, count);
    });
    // Runs after the statusChanged connection is made, so any status the list emits now already
    // reaches the bar.
    m_list.UpdatePlaylistStatus();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildToolBar(options));
    layout->addWidget(buildSearchRow());
    // Stretch factor 1: the list takes whatever height the other rows leave.
    layout->addWidget(m_view, 1);
    layout->addWidget(m_status);
}

// Every button except the switch button calls a command on the selected entry or on the whole
// list. The switch button is re-emitted as the panel's own switchRequested.
QWidget* OnAirPanel::buildToolBar(Options& options) {
    auto* toolBar = named(u"sToolBar2"_s, new QToolBar);
    auto* switchTrack =
        iconButton(u"ToolButton3"_s, u"Переключить трек эфира на выбранный"_s, QStyle::SP_MediaPlay, true);
    connect(switchTrack, &QToolButton::clicked, this, &OnAirPanel::switchRequested);
    toolBar->addWidget(switchTrack);
    auto* preview = iconButton(u"ToolButton6"_s, u"Предпрослушивание"_s, QStyle::SP_MediaVolume, true);
    connect(preview, &QToolButton::clicked, &m_commands, &PlaylistCommands::previewSelectedEntry);
    toolBar->addWidget(preview);
    auto* remove = iconButton(u"ToolButton2"_s, u"Удалить из эфира"_s, QStyle::SP_DialogDiscardButton, true);
    connect(remove, &QToolButton::clicked, &m_commands, &PlaylistCommands::removeSelected);
    toolBar->addWidget(remove);
    auto* clear = iconButton(u"ToolButton16"_s, u"Очистить"_s, QStyle::SP_TrashIcon, true);
    connect(clear, &QToolButton::clicked, &m_commands, &PlaylistCommands::clear);
    toolBar->addWidget(clear);
    auto* refresh = iconButton(u"ToolButton7"_s, u"Обновить"_s, QStyle::SP_BrowserReload, true);
    connect(refresh, &QToolButton::clicked, &m_commands, &PlaylistCommands::refresh);
    toolBar->addWidget(refresh);

    // The "Действия" button opens its menu at once (InstantPopup); the menu loads, saves or
    // shuffles the list.
    auto* actions = named(u"ToolButton18"_s, new QToolButton);
    actions->setText(u"Действия"_s);
    actions->setToolTip(u"Действия"_s);
    auto* menu = new QMenu(actions);
    menu->setObjectName(u"pmPlaylistActions"_s);
    connect(menuItem(menu, u"N26"_s, u"Загрузить плейлист из файла"_s), &QAction::triggered, &m_commands,
            &PlaylistCommands::loadWithDialog);
    connect(menuItem(menu, u"N40"_s, u"Сохранить плейлист в файл"_s), &QAction::triggered, &m_commands,
            &PlaylistCommands::saveWithDialog);
    connect(menuItem(menu, u"N42"_s, u"Перемешать плейлист"_s), &QAction::triggered, &m_commands,
            &PlaylistCommands::shuffle);
    actions->setMenu(menu);
    actions->setPopupMode(QToolButton::InstantPopup);
    toolBar->addWidget(actions);
    // The auto-fill toggle follows and sets the options on its own; the panel only places it.
    toolBar->addWidget(autoFillButton(options));
    return toolBar;
}

// The search column is picked from a two-item exclusive menu, and the menu button shows the
// caption of the pick. The field searches again on every edit. Its trailing arrow calls searchNext
// with the same text.
QWidget* OnAirPanel::buildSearchRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* columns = named(u"sSpeedButton8"_s, new QToolButton);
    columns->setText(u"Название"_s);
    auto* menu = new QMenu(columns);
    menu->setObjectName(u"pmFindPlaylistColumns"_s);
    // The action group makes the two column items mutually exclusive.
    auto* group = new QActionGroup(menu);
    const struct {
        QString name;
        QString caption;
        PlaylistCommands::SearchColumn column;
    } items[] = {{u"miFindArtistPL"_s, u"Исполнитель"_s, PlaylistCommands::SearchColumn::Artist},
                 {u"miFindTitlePL"_s, u"Название"_s, PlaylistCommands::SearchColumn::Title}};
    for (const auto& item : items) {
        QAction* action = menuItem(menu, item.name, item.caption);
        action->setCheckable(true);
        // Checks whichever item matches the column the commands currently search.
        action->setChecked(item.column == m_commands.searchColumn());
        group->addAction(action);
        // The lambda holds its own copy of the item, so the local array may go out of scope once
        // the row is built.
        connect(action, &QAction::triggered, this, [this, columns, item] {
            m_commands.setSearchColumn(item.column);
            columns->setText(item.caption);
            // Runs the search again with the field's text, so the results follow the new column at
            // once.
            m_commands.search(m_find->text());
        });
    }
    columns->setMenu(menu);
    columns->setPopupMode(QToolButton::InstantPopup);

    m_find = named(u"eFind2"_s, new QLineEdit);
    m_find->setPlaceholderText(u"Поиск..."_s);
    QAction* next = m_find->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    next->setObjectName(u"eFind2Next"_s);
    next->setToolTip(u"Найти далее"_s);
    connect(next, &QAction::triggered, this, [this] { m_commands.searchNext(m_find->text()); });
    // Every edit of the text starts a fresh search.
    connect(m_find, &QLineEdit::textChanged, &m_commands, &PlaylistCommands::search);

    layout->addWidget(columns);
    layout->addWidget(m_find, 1);
    return row;
}

// A right-click on the view opens this menu at the cursor. Its items repeat the tool bar's switch,
// preview, remove and refresh, and add moving after the current entry, finding in the library,
// showing the current entry and updating tags.
void OnAirPanel::buildContextMenu() {
    auto* menu = new QMenu(m_view);
    menu->setObjectName(u"pmPlayList"_s);
    connect(menuItem(menu, u"t1"_s, u"Переключить на этот трек"_s), &QAction::triggered, this,
            &OnAirPanel::switchRequested);
    connect(menuItem(menu, u"N24"_s, u"Прослушать трек"_s), &QAction::triggered, &m_commands,
            &PlaylistCommands::previewSelectedEntry);
    connect(menuItem(menu, u"N39"_s, u"Переместить за текущим"_s), &QAction::triggered, &m_commands,
            &PlaylistCommands::moveAfterCurrent);
    connect(menuItem(menu, u"N29"_s, u"Найти в базе данных"_s), &QAction::triggered, &m_commands,
            &PlaylistCommands::findInLibrary);
    connect(menuItem(menu, u"miShowCurrentTrack"_s, u"Показать текущий"_s), &QAction::triggered, &m_commands,
            &PlaylistCommands::showCurrent);
    connect(menuItem(menu, u"miDeleteFromPlaylist"_s, u"Удалить из трансляции"_s), &QAction::triggered, &m_commands,
            &PlaylistCommands::removeSelected);
    connect(menuItem(menu, u"N37"_s, u"Обновить ID3 данные"_s), &QAction::triggered, &m_commands,
            &PlaylistCommands::updateTagData);
    connect(menuItem(menu, u"N28"_s, u"Обновить"_s), &QAction::triggered, &m_commands, &PlaylistCommands::refresh);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll-area view the request position is in viewport coordinates, so the viewport maps
    // it to the screen.
    connect(m_view, &QWidget::customContextMenuRequested, menu,
            [this, menu](const QPoint& at) { menu->popup(m_view->viewport()->mapToGlobal(at)); });
}
