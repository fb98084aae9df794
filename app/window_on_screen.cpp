/*
 * Tracks whether a window is visible, exposed and not minimised by filtering its show, hide,
 * expose and state events. It emits changed only when the freshly looked-up answer differs from
 * the stored one.
 */
#include "app/window_on_screen.h"

#include <QEvent>
#include <QWindow>

WindowOnScreen::WindowOnScreen(QWindow& window, QObject* parent)
    : QObject(parent), m_window(window), m_onScreen(lookedUp()) {
    m_window.installEventFilter(this);
}

bool WindowOnScreen::lookedUp() const {
    return m_window.isVisible() && m_window.isExposed() && !(m_window.windowStates() & Qt::WindowMinimized);
}

bool WindowOnScreen::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Expose:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            if (const bool now = lookedUp(); now != m_onScreen) {
                m_onScreen = now;
                Q_EMIT changed(now);
            }
            break;
        default:
            break;
    }
    // Events are only observed, never consumed.
    return QObject::eventFilter(watched, event);
}
