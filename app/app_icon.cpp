/*
 * Draws the program icon in code at five square sizes, 16 to 64 px, and adds each to one QIcon,
 * which picks the nearest size for each use.
 */
#include "app/app_icon.h"

#include <QPainter>
#include <QPixmap>

QIcon appIcon() {
    QIcon icon;
    for (int size : {16, 22, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const double s = size;
        // A mast with two waves on either side.
        painter.setPen(QPen(QColor(0x2e, 0x7d, 0x32), s / 10, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(s / 2, s * 0.45), QPointF(s / 2, s * 0.95));
        painter.setBrush(QColor(0x43, 0xa0, 0x47));
        painter.drawEllipse(QPointF(s / 2, s * 0.4), s / 10, s / 10);
        painter.setBrush(Qt::NoBrush);
        for (double r : {0.22, 0.38}) {
            // A square of side 2·s·r centred on the dot at (s/2, 0.4·s); at size 32 with r 0.22 it
            // is about 14 px wide, centred at (16, 12.8).
            const QRectF arc(s / 2 - s * r, s * 0.4 - s * r, 2 * s * r, 2 * s * r);
            // Angles are in sixteenths of a degree: each arc spans 80°, from -40° to 40° on the
            // right and from 140° to 220° on the left.
            painter.drawArc(arc, -40 * 16, 80 * 16);
            painter.drawArc(arc, 140 * 16, 80 * 16);
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}
