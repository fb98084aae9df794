#include "vis/ui/vis_panel.h"

#include <QPainter>

#include "vis/vis_screen.h"

VisPanel::VisPanel(const QString& name, QSize size, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    setFixedSize(size);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VisPanel::showScreen(VisScreen& screen) {
    m_screen = &screen;
    connect(&screen, &VisScreen::presented, this, qOverload<>(&QWidget::update));
    update();
}

void VisPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_screen)
        painter.drawImage(0, 0, m_screen->frame());
}
