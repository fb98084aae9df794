#pragma once

#include <QDialog>

class ListenerMonitor;
class Options;
class PanelStatusBar;
class Prompt;
class QLineEdit;
class QListWidget;
struct StationVars;

// The listeners window "Слушатели радио": who listens, the count and the peak, disconnecting one or all, the
// limit for the next start and the number added to the site's count. Not modal.
class ClientsForm : public QDialog {
    Q_OBJECT
public:
    ClientsForm(ListenerMonitor& monitor, StationVars& vars, Prompt& prompt, Options& options,
                QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void copyAddress();

    ListenerMonitor& m_monitor;
    StationVars& m_vars;
    Prompt& m_prompt;
    QListWidget* m_list = nullptr;
    QLineEdit* m_streamAddress = nullptr;  // where listeners tune in
    PanelStatusBar* m_status = nullptr;
};
