/*
 * Draws two analog VU meters side by side from a level tap. A dial picture (b1) is scaled into
 * each half of the panel, a needle per channel is drawn from a pivot at an angle set by the level,
 * and an overlay (b2) is drawn last to hide the needles' base. In the overlay, the pure blue has
 * been made fully transparent. Each needle keeps its position in max1 or max2 between frames: it
 * jumps straight to a louder level and otherwise falls by AnalogSpeed per frame. StartDraw resets
 * both positions to zero, and Clear just draws one frame.
 */
#include "vis/aimp_vis.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "vis/player_tap.h"

namespace {

constexpr int kDialWidth = 230;
constexpr int kDialHeight = 130;
// Where the needle turns and how long it is, in the dial's own pixels: (228 / 2, 190 / 2) of its half height
// scale, as the frame computes them.
constexpr double kPivotX = 115;
constexpr double kPivotY = 114;
constexpr double kFullScale = 0.75;  // the share of the sweep used at full level

QPointF onArc(double angle, double radius) {
    return {kPivotX + std::cos(angle) * radius, kPivotY + std::sin(angle) * radius};
}

// Position 0 maps to 1.2π and position 1 to (0.45 + 1.2)π = 1.65π. With y pointing down, this
// sweep runs above the pivot, from up-left to nearly straight up.
double angleOf(double position) {
    return (position * 0.6 * kFullScale + 1.2) * M_PI;
}

}  // namespace

QImage aimpDialPicture() {
    QImage dial(kDialWidth, kDialHeight, QImage::Format_RGB32);
    QPainter p(&dial);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient face(0, 0, 0, kDialHeight);
    face.setColorAt(0, QColor(58, 62, 70));
    face.setColorAt(1, QColor(22, 24, 28));
    p.fillRect(dial.rect(), face);
    p.setPen(QPen(QColor(96, 102, 112), 4));
    p.drawRoundedRect(QRectF(2, 2, kDialWidth - 4, kDialHeight - 4), 10, 10);
    // The scale: ten steps up to full level, the last fifth marked red.
    for (int step = 0; step <= 10; ++step) {
        const double angle = angleOf(step / 10.0);
        // Even steps get the long, thick ticks (from radius 78); odd steps start at 82 and are
        // thinner.
        const bool major = step % 2 == 0;
        p.setPen(QPen(step >= 8 ? QColor(220, 60, 50) : QColor(200, 206, 214), major ? 3 : 2));
        p.drawLine(onArc(angle, major ? 78 : 82), onArc(angle, 92));
    }
    p.setPen(QPen(QColor(200, 206, 214), 2));
    QPainterPath arc;
    // QPainterPath angles are in degrees, counter-clockwise with y up, so the radian angles are
    // negated. The arc is swept clockwise from position 0 to position 1.
    arc.arcMoveTo(QRectF(kPivotX - 92, kPivotY - 92, 184, 184), -angleOf(0) * 180 / M_PI);
    arc.arcTo(QRectF(kPivotX - 92, kPivotY - 92, 184, 184), -angleOf(0) * 180 / M_PI,
              -(angleOf(1) - angleOf(0)) * 180 / M_PI);
    p.drawPath(arc);
    p.setPen(QColor(150, 156, 166));
    QFont font = p.font();
    font.setPixelSize(14);
    p.setFont(font);
    p.drawText(QRectF(0, 84, kDialWidth, 20), Qt::AlignHCenter, QStringLiteral("VU"));
    return dial;
}

QImage aimpOverlayPicture() {
    QImage cover(kDialWidth, kDialHeight, QImage::Format_RGB32);
    cover.fill(QColor(0, 0, 255));
    QPainter p(&cover);
    // No smoothing: a blend with the blue would leave bluish edges where the overlay should vanish.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 43, 50));
    // An opaque band from y = 106 down, plus a hub ellipse at the pivot's x, covers the lower part
    // of the dial.
    p.drawRect(0, 106, kDialWidth, kDialHeight - 106);
    p.setBrush(QColor(120, 126, 136));
    p.drawEllipse(QPointF(kPivotX, 106), 16, 8);
    return cover;
}

TAimpVis::TAimpVis(PlayerTap& player, VisScreen& screen, int milisecond, QObject* parent)
    : TBassSimpleVis(player, screen, milisecond, parent), b1(aimpDialPicture()) {
    PenColor = fromBgr(0x695C57);
    // Blue lets the needles show.
    b2 = aimpOverlayPicture().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < b2.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(b2.scanLine(y));
        for (int x = 0; x < b2.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0x0000FF)
                line[x] = 0;
    }
}

void TAimpVis::StartDraw() {
    TBassSimpleVis::StartDraw();
    max1 = 0;
    max2 = 0;
}

void TAimpVis::Clear() {
    DrawFrame();
}

float TAimpVis::needleAngle(float position) const {
    // The sweep here is scaled by AnalogMax, while the printed scale in aimpDialPicture uses
    // kFullScale.
    return (position * 0.6f * AnalogMax + 1.2f) * static_cast<float>(M_PI);
}

void TAimpVis::DrawFrame() {
    const int w = Width();
    const int h = Height();
    if (FrmClear)
        VisBuff.fill(BkgColor);
    const TBassLevel level = bassObj.ChannelLevel(false);
    const auto rounded = [](double v) { return static_cast<int>(std::lrint(v)); };
    // q is half the height of each scaled dial: half of one dial's width, times the dial's 130/230
    // aspect, halved. For w = 400 and Margin = 0, that is 200 / 230 * 130 / 2 ≈ 56.5, which rounds
    // to 57.
    const double q = std::nearbyint((w - 4.0 * Margin) / 2 / 230 * 130 / 2);
    const QRect left(QPoint(Margin, rounded(h / 2.0 - q)),
                     QPoint(rounded(w / 2.0 - Margin) - 1, rounded(h / 2.0 + q) - 1));
    const QRect right(QPoint(rounded(w / 2.0 + Margin), rounded(h / 2.0 - q)),
                      QPoint(w - Margin - 1, rounded(h / 2.0 + q) - 1));
    QPainter painter(&VisBuff);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(left, b1);
    painter.drawImage(right, b1);

    // x1 is the centre of the left dial; the right needle's pivot mirrors it at w - x1.
    const int x1 = rounded((w - 4.0 * Margin) / 4 + Margin);
    // The dial's 130 rows span 2q pixels, so the pivot at dial row 114 lands 228q / 130 below the
    // dial's top. The needle is 95 dial pixels long.
    const int pivotY = rounded(h / 2.0 - q + 228 * q / 130);
    const int length = rounded(190 * q / 130);
    painter.setPen(QPen(PenColor, PenWidth));
    const auto needle = [&](float& position, double side, int pivotX) {
        // If the level is at or below the current position, the needle falls, e.g. 0.5 with speed
        // 0.04 becomes 0.46. A louder level moves it there at once. It never goes below 0.
        if (position >= side)
            position -= AnalogSpeed;
        else
            position = static_cast<float>(side);
        if (position < 0)
            position = 0;
        const float a = needleAngle(position);
        painter.drawLine(pivotX, pivotY, rounded(pivotX + std::cos(a) * static_cast<double>(length)),
                         rounded(pivotY + std::sin(a) * static_cast<double>(length)));
    };
    needle(max1, level.left, x1);
    needle(max2, level.right, w - x1);
    // The overlay goes on after both needles so its opaque band covers their lower ends.
    painter.drawImage(left, b2);
    painter.drawImage(right, b2);
    painter.end();
    showBuffer();
}
