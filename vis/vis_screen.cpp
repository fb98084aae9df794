#include "vis/vis_screen.h"

#include <QPainter>

VisScreen::VisScreen(QSize size, QObject* parent) : QObject(parent), m_frame(size, QImage::Format_RGB32) {
    m_frame.fill(Qt::black);
}

void VisScreen::resize(QSize size) {
    if (size == m_frame.size())
        return;
    m_frame = QImage(size, QImage::Format_RGB32);
    m_frame.fill(Qt::black);
    Q_EMIT resized(size);
    Q_EMIT presented();
}

void VisScreen::present(const QImage& picture, QPoint at) {
    QPainter painter(&m_frame);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(at, picture);
    painter.end();
    Q_EMIT presented();
}
