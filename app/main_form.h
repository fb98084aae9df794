#pragma once

#include <QMainWindow>

class PanelStatusBar;
class QLabel;
class QMenu;
class QTimer;
struct StationVars;

// The main window: the operator's workplace. It lays out the regions, keeps the track index label current and
// switches the skin; closing it ends the program.
class MainForm : public QMainWindow {
    Q_OBJECT
public:
    // The areas of the window's parts are built by those parts; the window takes them over.
    struct Areas {
        QWidget* volume;   // left
        QWidget* library;  // centre
        QWidget* onAir;    // right
    };
    MainForm(StationVars& vars, const Areas& areas, QWidget* parent = nullptr);

    QMenu* mainMenu() const { return m_mainMenu; }
    PanelStatusBar* statusPanels() const { return m_status; }

    // The window state goes to normal, then maximised.
    void FormShow();
    void setSkinEnabled(bool on);
    void setAddFilesPanelVisible(bool visible);

Q_SIGNALS:
    // The window was closed; the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showTrackIndex();

    StationVars& m_vars;
    QMenu* m_mainMenu = nullptr;
    PanelStatusBar* m_status = nullptr;
    QLabel* m_trackIndex = nullptr;
    QTimer* m_timerSys = nullptr;
};
