/*
 * Each frame draws the background, plus an optional outline when FrmClear is set, then two solid
 * bars sized by the level without volume scaling.
 */
#include "vis/channel_vis.h"

#include <QPainter>

#include <cmath>

#include "vis/player_tap.h"

TChannel_vis::TChannel_vis(PlayerTap& player, VisScreen& screen, int milisecond, QObject* parent)
    : TBassSimpleVis(player, screen, milisecond, parent) {}

void TChannel_vis::DrawFrame() {
    const TBassLevel level = bassObj.ChannelLevel(false);
    const int w = Width();
    const int h = Height();
    if (FrmClear) {
        clearBuffer();
        if (Border) {
            QPainter outline(&VisBuff);
            outline.setPen(PenColor);
            outline.drawRect(0, 0, w - 1, h - 1);
        }
    }
    // c is the span of each half: with w = 100 and CenterSpace = 2, c = 48, so the left bar ends
    // at x = 47 and the right bar starts at x = 52.
    const int c = w / 2 - CenterSpace;
    // Halves round to even, as everywhere in the visuals.
    const int left = static_cast<int>(std::lrint(c * level.left));
    const int right = static_cast<int>(std::lrint(c * level.right));
    FillBitmapRect(VisBuff, QRect(QPoint(c - left, 0), QPoint(c - 1, h - 1)), PenColor.rgb());
    // For an even w, w - c equals c + 2 × CenterSpace, so the right bar is exactly `right` pixels
    // wide.
    FillBitmapRect(VisBuff, QRect(QPoint(c + 2 * CenterSpace, 0), QPoint(w - c + right - 1, h - 1)), PenColor.rgb());
    showBuffer();
}
