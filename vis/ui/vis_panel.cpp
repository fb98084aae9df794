/*
 * Keeps a fixed size, repaints whenever its screen presents a frame, and paints the frame from its
 * top left corner with black around it.
 */
#include "vis/ui/vis_panel.h"

#include <QPaintEvent>
#include <QPainter>

#include "vis/vis_screen.h"

VisPanel::VisPanel(const QString& name, QSize size, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    setFixedSize(size);
    // Qt does not erase first, so paintEvent has to cover the whole region, which the black fill
    // and the frame together do.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VisPanel::showScreen(VisScreen& screen) {
    m_screen = &screen;
    connect(&screen, &VisScreen::presented, this, qOverload<>(&QWidget::update));
    update();
}

void VisPanel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // m_screen empties when the screen is destroyed, and the panel then paints black.
    const QRect shown = m_screen ? m_screen->frame().rect() : QRect();
    // Only what the frame leaves uncovered is painted black: a frame a tick is painted once.
    for (const QRect& part : event->region().subtracted(shown))
        painter.fillRect(part, Qt::black);
    // Only the part inside both the dirty rectangle and the frame is drawn.
    if (const QRect part = event->rect() & shown; !part.isEmpty())
        painter.drawImage(part.topLeft(), m_screen->frame(), part);
}
