/*
 * Small factories that name a control and set its enabled state in one step, so a widget can be
 * built, named and placed in a single expression.
 */
#include "services/ui/named_widgets.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

QToolButton* iconButton(const QString& name, const QString& hint, QStyle::StandardPixmap picture, bool enabled) {
    auto* button = named(name, new QToolButton, enabled);
    button->setToolTip(hint);
    // Without a caption the hint is what screen readers say.
    button->setAccessibleName(hint);
    button->setIcon(button->style()->standardIcon(picture));
    button->setAutoRaise(true);
    return button;
}

QAction* menuItem(QMenu* menu, const QString& name, const QString& caption, bool enabled) {
    // The menu creates and owns the action.
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setEnabled(enabled);
    return action;
}
