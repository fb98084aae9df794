/*
 * Builds a 256-entry colour ramp once, then each frame paints one column of the buffer at SpecPos
 * and moves on. The column holds either one pixel per FFT bin, coloured by its level against a
 * reference that rises with the loudest sound seen, or the left and right levels drawn up and down
 * from the middle. After painting, SpecPos advances modulo the width, and a cursor line marks the
 * next column before the buffer is shown. StartDraw resets the column, the references and the
 * clear flag, so each run begins on a background-filled buffer.
 */
#include "vis/spectrum3d.h"

#include <algorithm>
#include <cmath>

#include "vis/player_tap.h"
#include "vis/reference_levels.h"

namespace {

// The ramp's stops, $BBGGRR: black, blue, light cyan, green, yellow, red; five segments of 42 rows, the last
// running to row 256.
constexpr unsigned kStops[] = {0x000000, 0xFF0000, 0xFBFC6A, 0x008000, 0x00FFFF, 0x0000FF};

// Integer linear blend that truncates: from 0 to 255 at row 21 of 42 gives 0 + 255 * 21 / 42 =
// 127.
int channel(int from, int to, int row, int rows) {
    return from + (to - from) * row / rows;
}

// A vertical run of pixels from y0 towards y1, y1 itself excluded, as a pen draws a line; clipped.
void vline(QImage& image, int x, int y0, int y1, QRgb colour) {
    if (x < 0 || x >= image.width() || y0 == y1)
        return;
    const int step = y1 > y0 ? 1 : -1;
    // The loop ends on y1 in either direction, and rows off the image are skipped one by one, so a
    // run from -1 still paints from row 0.
    for (int y = y0; y != y1; y += step)
        if (y >= 0 && y < image.height())
            reinterpret_cast<QRgb*>(image.scanLine(y))[x] = colour;
}

}  // namespace

TSpectrum3D::TSpectrum3D(PlayerTap& player, VisScreen& screen, int milisecond, QObject* parent)
    : TBassSimpleVis(player, screen, milisecond, parent) {
    PenColor = fromBgr(0x00CC66);
    // Segments 0 to 3 take 42 rows each (0 to 167) and the fifth runs 168 to 255, so all 256
    // entries are set; each segment starts on its own stop and approaches the next without
    // reaching it.
    for (int segment = 0; segment < 5; ++segment) {
        const int top = segment * 42;
        const int bottom = segment == 4 ? 256 : top + 42;
        const QColor from = fromBgr(kStops[segment]);
        const QColor to = fromBgr(kStops[segment + 1]);
        for (int row = top; row < bottom; ++row)
            BitGradArray[static_cast<size_t>(row)] = qRgb(channel(from.red(), to.red(), row - top, bottom - top),
                                                          channel(from.green(), to.green(), row - top, bottom - top),
                                                          channel(from.blue(), to.blue(), row - top, bottom - top));
    }
    MaxMatrix = SpectrumReferenceLevels();
}

void TSpectrum3D::StartDraw() {
    // The next DrawFrame fills the whole buffer with the background before painting.
    FrmClear = true;
    SpecPos = 0;
    MaxMatrix = SpectrumReferenceLevels();
    TBassSimpleVis::StartDraw();
}

void TSpectrum3D::chooseDrawType(int type) {
    DrawType = type;
    // Bins128, Bins256 and Bins512 are 0, 1 and 2, giving heights 128, 256 and 512; ChanelLevel
    // only changes the type.
    if (type >= Bins128 && type <= Bins512)
        setHeight(128 << type);
}

void TSpectrum3D::DrawFrame() {
    const int w = Width();
    const int h = Height();
    if (FrmClear) {
        VisBuff.fill(BkgColor);
        FrmClear = false;
    }
    if (DrawType == ChanelLevel) {
        vline(VisBuff, SpecPos, 0, h, BkgColor.rgb());
        const TBassLevel level = bassObj.ChannelLevel(false);
        const int mid = h / 2 - 1;
        // With h 51, mid is 24; a level of 0.5 at mnog 1 gives lrint(24 * 0.95 * 0.5) = 11, so the
        // left run covers rows 24 down to 14 and the right run goes from 26 to 51 - 24 + 11 = 38.
        const auto reach = [&](double side) { return static_cast<int>(std::lrint(mid * 0.95 * mnog * side)); };
        vline(VisBuff, SpecPos, mid, mid - reach(level.left), PenColor.rgb());
        vline(VisBuff, SpecPos, mid + 2, h - mid + reach(level.right), PenColor.rgb());
    } else if (DrawType >= Bins128 && DrawType <= Bins512) {
        // 256, 512 or 1024 points give 128, 256 or 512 bins; top is the last of them.
        const int points = 256 << DrawType;
        const int top = points / 2 - 1;
        const float* magnitudes = bassObj.spectrum(points);
        for (int p = 0; p <= top; ++p) {
            const float m = magnitudes[p];
            // Maps bin p over 0..top onto the 256 references: with top 511, bin 256 uses entry
            // lrint(127.75) = 128. A louder bin lifts its reference 5% above itself, so that frame
            // reads about 243 of 255.
            float& reference = MaxMatrix[static_cast<size_t>(std::lrint(255.0 / top * p))];
            if (m > reference)
                reference = m * 1.05f;
            // The cap at 255 keeps the ramp index in range when mnog is above 1.
            const long level = std::min(std::lrint(m / reference * mnog * 255), 255L);
            // Bins climb from the bottom; when h is 128 << DrawType, top is h - 1, so bin 0 lands
            // on y = h and is not painted.
            const int y = h - p;
            if (y >= 0 && y < h && SpecPos < w)
                reinterpret_cast<QRgb*>(VisBuff.scanLine(y))[SpecPos] = BitGradArray[static_cast<size_t>(level)];
        }
    }
    SpecPos = (SpecPos + 1) % w;
    // Starting at -1 covers rows 0 to h - 1 of the next column.
    vline(VisBuff, SpecPos, -1, h, PenColor2.rgb());
    showBuffer();
}
