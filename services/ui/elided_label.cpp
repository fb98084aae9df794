/*
 * Paints only as much of the text as fits, cut with "…" at the right, and asks the layout for only
 * a few characters' width, so a long name never widens its window.
 */
#include "services/ui/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace {

constexpr int kFewCharacters = 6;

}  // namespace

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : ClickableLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    // The Ignored horizontal policy lets the layout give any width; the size hint is only a
    // suggestion.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidedLabel::sizeHint() const {
    // Six average characters wide; the height follows QLabel.
    return {fontMetrics().averageCharWidth() * kFewCharacters, QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return sizeHint();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    // Elided against the width inside the margins.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}
