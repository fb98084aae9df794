#pragma once

#include <QString>
#include <QStyle>

class QAction;
class QMenu;
class QToolButton;

// Controls carry the names the program knows them by: tests find them by name and options are keyed by it.

template <typename W>
W* named(const QString& name, W* widget, bool enabled = true) {
    widget->setObjectName(name);
    widget->setEnabled(enabled);
    return widget;
}

// A flat tool button with a standard picture and a hint, which is also its accessible name.
QToolButton* iconButton(const QString& name, const QString& hint, QStyle::StandardPixmap picture, bool enabled);

// A menu item, created disabled when its command is not available yet (the radio address before a start).
QAction* menuItem(QMenu* menu, const QString& name, const QString& caption, bool enabled = true);
