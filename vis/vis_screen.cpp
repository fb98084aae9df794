#include "vis/vis_screen.h"

#include <QPainter>

#include <cstring>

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
    if (at.isNull() && picture.size() == m_frame.size() && picture.format() == m_frame.format() &&
        picture.bytesPerLine() == m_frame.bytesPerLine()) {
        // A whole frame, the usual case: copied without a painter, and a frame like the one shown costs no repaint
        // (a steady sound draws the same picture again and again).
        const auto bytes = static_cast<size_t>(picture.sizeInBytes());
        if (std::memcmp(picture.constBits(), m_frame.constBits(), bytes) == 0)
            return;
        std::memcpy(m_frame.bits(), picture.constBits(), bytes);
        Q_EMIT presented();
        return;
    }
    QPainter painter(&m_frame);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(at, picture);
    painter.end();
    Q_EMIT presented();
}
