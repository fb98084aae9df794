/*
 * A frameless, always-on-top window with one panel showing the host's full-screen surface. It
 * opens and closes by following the host's fullscreenChanged, and Escape asks the host to leave
 * full screen, which closes the window through that same signal.
 */
#include "vis/ui/full_screen_window.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "vis/sfx_vis.h"
#include "vis/ui/vis_panel.h"

using namespace Qt::StringLiterals;

FullScreenWindow::FullScreenWindow(TBassSFX_VIS& host, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_host(host) {
    setObjectName(u"FullScreenForm"_s);
    setWindowTitle(u"SFX"_s);
    setFocusPolicy(Qt::StrongFocus);  // Escape reaches the window
    // Without a primary screen the surface is 640 by 480; the surface is resized before the panel
    // is built at the same size, so the frames fill it exactly.
    const QSize size = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(640, 480);
    m_host.FullScreenPanel().resize(size);
    m_panel = new VisPanel(u"FullScreenPanel"_s, size);
    m_panel->setAccessibleName(u"Визуализация"_s);
    m_panel->showScreen(m_host.FullScreenPanel());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
    connect(&m_host, &TBassSFX_VIS::fullscreenChanged, this, &FullScreenWindow::follow);
}

void FullScreenWindow::follow(bool on) {
    if (!on) {
        close();
        return;
    }
    // With no primary screen the geometry is an empty rectangle.
    setGeometry(QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect());
    show();
    raise();
    activateWindow();
    // Focus is taken so that Escape arrives here.
    setFocus();
}

void FullScreenWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        m_host.setFullscreen(false);
    else
        QWidget::keyPressEvent(event);
}
