#pragma once

#include <QMainWindow>

#include <functional>

#include "app/main_menu.h"
#include "app/main_window_panels.h"

class LibraryPanel;
class OnAirPanel;
class PanelStatusBar;
class QTimer;
class VolumePanel;

// The main window: the operator's workplace. It lays out the regions, shows the track index and switches the
// skin; closing it ends the program. Its controls are reached through menu(), top() and areas(); what they do
// is wired by the composition root.
class MainForm : public QMainWindow {
    Q_OBJECT
public:
    // The areas of the window's parts are built by those parts; the window takes them over.
    struct Areas {
        VolumePanel* volume;    // left
        LibraryPanel* library;  // centre
        OnAirPanel* onAir;      // right
    };
    explicit MainForm(const Areas& areas, QWidget* parent = nullptr);

    const MainMenu& menu() const { return m_menu; }
    const TopPanel& top() const { return m_top; }
    const Areas& areas() const { return m_areas; }
    PanelStatusBar* statusPanels() const { return m_status; }
    // `TimerSys`: once a second, the track index label.
    QTimer* timerSys() const { return m_timerSys; }

    // The window state goes to normal, then maximised.
    void FormShow();
    void setAddFilesPanelVisible(bool visible);
    // `lsCurIdx`: " Индекс трека: " and the index of the entry on air.
    void showTrackIndex(int index);
    // Asked whenever the window is to close; false keeps it open.
    void setCloseGuard(std::function<bool()> mayClose) { m_mayClose = std::move(mayClose); }

Q_SIGNALS:
    // The window was closed; the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Areas m_areas;
    MainMenu m_menu;
    TopPanel m_top;
    PanelStatusBar* m_status = nullptr;
    QTimer* m_timerSys = nullptr;
    std::function<bool()> m_mayClose;
};
