/*
 * Clamps the value to 0 to 100, repaints only when it changes, and paints 20 segments from the
 * bottom up.
 */
#include "vis/ui/led_bar.h"

#include <QPainter>

#include <algorithm>

namespace {
constexpr int kSegments = 20;
}

LedBar::LedBar(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    setFixedWidth(10);
    setMinimumHeight(60);
}

void LedBar::setValue(int value) {
    value = std::clamp(value, 0, 100);
    if (value != m_value) {
        m_value = value;
        update();
    }
}

void LedBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const double segment = static_cast<double>(height()) / kSegments;
    // Rounds to the nearest segment: 52 gives (1040 + 50) / 100 = 10 lit.
    const int lit = (m_value * kSegments + 50) / 100;
    for (int i = 0; i < kSegments; ++i) {
        // Segments 18 and 19 are red, 14 to 17 yellow, the rest green; unlit ones are the same
        // colour darkened.
        const QColor on = i >= kSegments * 9 / 10 ? Qt::red : i >= kSegments * 7 / 10 ? Qt::yellow : Qt::green;
        const QColor colour = i < lit ? on : on.darker(400);
        const int top = static_cast<int>(height() - (i + 1) * segment) + 1;
        painter.fillRect(1, top, width() - 2, std::max(1, static_cast<int>(segment) - 1), colour);
    }
}
