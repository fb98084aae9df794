#pragma once

#include <QWidget>

class TBassSFX_VIS;
class VisPanel;

// `FullScreenForm`: the plug-in's surface over the whole screen while the host is in full screen; Escape
// brings the plug-in back to the panel.
class FullScreenWindow : public QWidget {
    Q_OBJECT
public:
    explicit FullScreenWindow(TBassSFX_VIS& host, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void follow(bool on);

    TBassSFX_VIS& m_host;
    VisPanel* m_panel = nullptr;
};
