/*
 * Plots each channel of the newest Width() frames as a continuous trace, column by column, into
 * the buffer, shifted by DrawX and DrawY, then presents the buffer.
 */
#include "vis/osc_vis_fx.h"

#include <algorithm>

#include "vis/player_tap.h"

// ScopeOff is taken from the height at construction, and a resize leaves it unchanged.
TOcilloScopeFX::TOcilloScopeFX(PlayerTap& player, VisScreen& screen, int milisecond, QObject* parent)
    : TBassSimpleVis(player, screen, milisecond, parent), ScopeOff(Height()) {}

void TOcilloScopeFX::DrawFrame() {
    const int w = Width();
    if (FrmClear)
        clearBuffer();
    // A mono source gives n = 1, so only index 0, the left sample of each interleaved pair, is
    // drawn.
    const int n = bassObj.Channels();
    const float* frames = bassObj.frames(w);
    const QRect inside = VisBuff.rect();
    for (int i = 0; i < n; ++i) {
        const QRgb colour = (i % 2 == 0 ? Pen2Color : PenColor).rgb();
        int c = 0;
        for (int x = 0; x < w; ++x) {
            const float s = frames[2 * x + i];
            // With ScopeOff = 100, s = 1 maps to row 0, s = 0 to row 50, and s = -1 to row 100,
            // which the clamp pulls back to 99.
            const int f = std::clamp(static_cast<int>((1 - s) * static_cast<float>(ScopeOff) / 2), 0, ScopeOff - 1);
            if (x == 0)
                c = f;
            // Successive samples are joined by vertical runs, so the trace is continuous.
            do {
                // c moves one row per pass toward f; for the first column c already equals f, so
                // the loop plots just that one point.
                c += (f > c) - (f < c);
                // Pixels that DrawX or DrawY push outside the buffer are skipped.
                if (inside.contains(x + DrawX, c + DrawY))
                    reinterpret_cast<QRgb*>(VisBuff.scanLine(c + DrawY))[x + DrawX] = colour;
            } while (c != f);
        }
    }
    showBuffer();
}
