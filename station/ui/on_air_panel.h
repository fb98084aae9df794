#pragma once

#include <QWidget>

class OnAirList;
class OnAirListView;
class Options;
class PanelStatusBar;
class PlaylistCommands;
class QLineEdit;

// The on-air area `sPanel6`: tool bar, search row, the list `PlayList` and `sbPL`, wired to the list's commands.
class OnAirPanel : public QWidget {
    Q_OBJECT
public:
    OnAirPanel(OnAirList& list, PlaylistCommands& commands, Options& options, QWidget* parent = nullptr);

    OnAirListView* view() const { return m_view; }

Q_SIGNALS:
    // `ToolButton3` or the menu's `t1`: put the selected entry on air.
    void switchRequested();
    // A double-click on an entry, whose action is the operator's option.
    void entryActivated();

private:
    QWidget* buildToolBar(Options& options);
    QWidget* buildSearchRow();
    void buildContextMenu();

    OnAirList& m_list;
    PlaylistCommands& m_commands;
    OnAirListView* m_view = nullptr;
    PanelStatusBar* m_status = nullptr;
    QLineEdit* m_find = nullptr;
};
