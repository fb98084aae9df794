/*
 * Makes a label act as a button: a left-button release inside it, or Space, Return or Enter while
 * it has focus, emits clicked.
 */
#include "services/ui/clickable_label.h"

#include <QKeyEvent>
#include <QMouseEvent>

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // Tab focus only: the keyboard reaches it, a click does not focus it.
    setFocusPolicy(Qt::TabFocus);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A release after the pointer left the label does not count.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}

void ClickableLabel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT clicked();
        // The key is taken here and not passed on to QLabel.
        return;
    }
    QLabel::keyPressEvent(event);
}
