/*
 * Draws a level meter of kSegments segments for a value from 0 to 100 and shows it to
 * accessibility tools as a progress bar. setValue clamps the value, skips repeats, schedules a
 * repaint and, when accessibility is active, sends a value-change event. paintEvent lights
 * litSegments segments and colours each by the value at which it begins.
 */
#include "services/ui/led_bar.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>

#include <algorithm>

namespace {

// What accessibility tools see of a meter: a progress bar with its value.
class LedBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit LedBarAccessible(LedBar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return static_cast<LedBar*>(widget())->value(); }
    // The meter is read-only to accessibility tools; a value they set is ignored.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }
};

QAccessibleInterface* ledBarAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("LedBar") && object && object->isWidgetType())
        return new LedBarAccessible(static_cast<LedBar*>(object));
    // Null lets Qt try the other factories and its own interfaces.
    return nullptr;
}

}  // namespace

LedBar::LedBar(const QString& name, const QString& accessibleName, QWidget* parent) : QWidget(parent) {
    // A static initialised once, so the factory is installed with the first LedBar only.
    static const bool installed = (QAccessible::installFactory(ledBarAccessible), true);
    Q_UNUSED(installed);
    setObjectName(name);
    setAccessibleName(accessibleName);
    setFixedHeight(8);
    // Three pixels per segment, so each keeps a lit part of at least two pixels beside its gap.
    setMinimumWidth(3 * kSegments);
}

int LedBar::litSegments(int value) {
    // Rounds to the nearest segment, half up: at ten segments, 45 lights (450 + 50) / 100 = 5.
    return (std::clamp(value, 0, 100) * kSegments + 50) / 100;
}

QColor LedBar::segmentColour(int segment) {
    // A segment takes the colour of the value where it begins.
    const int from = segment * 100 / kSegments;
    // At 95 and above red, from 80 yellow, below that green.
    if (from >= 95)
        return Qt::red;
    return from >= 80 ? Qt::yellow : QColor(Qt::green);
}

void LedBar::setValue(int value) {
    value = std::clamp(value, 0, 100);
    // A repeated value causes no repaint and no accessibility event.
    if (value == m_value)
        return;
    m_value = value;
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, m_value);
        QAccessible::updateAccessibility(&event);
    }
}

void LedBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const int lit = litSegments(m_value);
    // A fractional width spreads rounding over all segments instead of leaving the remainder at
    // the end.
    const double segment = static_cast<double>(width()) / kSegments;
    for (int i = 0; i < kSegments; ++i) {
        const QColor on = segmentColour(i);
        const int left = static_cast<int>(i * segment);
        const int right = static_cast<int>((i + 1) * segment) - 1;
        // The last column of each segment and the top and bottom rows stay black as gaps; max
        // keeps narrow segments one pixel wide. Unlit segments are a darker shade of their colour.
        painter.fillRect(QRect(QPoint(left, 1), QPoint(std::max(left, right - 1), height() - 2)),
                         i < lit ? on : on.darker(400));
    }
}
