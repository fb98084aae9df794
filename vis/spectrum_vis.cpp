/*
 * Each frame reads 512-point FFT magnitudes, scales each of 256 bins against its own reference,
 * groups the bins into LineCount bands, and lets bars and peak marks fall at their own rates. Bars
 * are cut from a gradient image prebuilt at the buffer's size. Resized builds that image; restart
 * rebuilds it and resets the references from the reference curve times mnogMatrix. StartDraw calls
 * restart before the timer runs.
 */
#include "vis/spectrum_vis.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "vis/player_tap.h"
#include "vis/reference_levels.h"

TSpectrum::TSpectrum(PlayerTap& player, VisScreen& screen, int milisecond, QObject* parent)
    : TBassSimpleVis(player, screen, milisecond, parent) {
    PenColor = fromBgr(0x088418);
    DrawType = 1;
    DrawX = 2;
    DrawY = 0;
    PickData2 = SpectrumReferenceLevels();
    TSpectrum::Resized();
}

void TSpectrum::Resized() {
    const int w = Width();
    const int h = Height();
    BitmapSpectrum = QImage(w, h, QImage::Format_RGB32);
    BitmapSpectrum.fill(PenColor);
    // With h 51 and PenCenter 0.8, centre is 41: rows 0 to 40 shade from PenColor2 at the top to
    // PenColor, and lower rows stay plain PenColor.
    const int centre = static_cast<int>(std::lrint(static_cast<float>(h) * PenCenter));
    QLinearGradient gradient(0, 0, 0, centre);
    gradient.setColorAt(0, PenColor2);
    gradient.setColorAt(1, PenColor);
    QPainter painter(&BitmapSpectrum);
    painter.fillRect(0, 0, w, centre, gradient);
}

void TSpectrum::restart() {
    Resized();
    for (size_t i = 0; i < PickData2.size(); ++i)
        PickData2[i] = SpectrumReferenceLevels()[i] * mnogMatrix;
}

void TSpectrum::StartDraw() {
    restart();
    TBassSimpleVis::StartDraw();
}

void TSpectrum::DrawFrame() {
    DrawTo(DrawX, DrawY);
}

void TSpectrum::DrawTo(int x, int y) {
    const int h = Height();
    if (FrmClear)
        clearBuffer();
    const float* magnitudes = bassObj.spectrum(512);
    for (size_t i = 0; i < PickData1.size(); ++i) {
        const float m = std::abs(magnitudes[i]);
        if (m > PickData2[i])
            PickData2[i] = m * 1.05f;
        // A louder bin lifts its reference 5% above itself; the cap keeps each level at most 1.
        PickData1[i] = std::min(m / PickData2[i] * mnog, 1.0f);
    }
    LineCount = std::clamp(LineCount, 3, 255);
    // At 50 bands j is 5, so band q reads bins 5q to 5q + 5 and bins above 250 go unused.
    const int j = 256 / LineCount;
    // Each band takes the loudest of its j + 1 bins; band q only reads bins from q × j on, so it may overwrite
    // entry q in place.
    for (int q = 0; q < LineCount; ++q) {
        float v = 0;
        for (int k = q * j; k <= (q + 1) * j; ++k)
            v = std::max(v, PickData1[static_cast<size_t>(std::min(k, 255))]);
        PickData1[static_cast<size_t>(q)] = v;
    }
    const QRect inside = VisBuff.rect();
    const QRgb peak = PeakColor.rgb();
    for (int r = 0; r < LineCount; ++r) {
        const auto band = static_cast<size_t>(r);
        const float level = static_cast<float>(std::lrint(static_cast<float>(h) * PickData1[band]));
        // Marks jump to the level and otherwise sink PeakFall pixels per frame; bars sink
        // LineFall, both stopping at 0.
        FFTPeacks[band] = level >= FFTPeacks[band] ? level : std::max(FFTPeacks[band] - PeakFall, 0.0f);
        FFTFallOff[band] = level >= FFTFallOff[band] ? level : std::max(FFTFallOff[band] - LineFall, 0.0f);
        // The bottom edge is y + h; e.g. h 51 and a mark of 20 pixels give peakY = y + 31.
        const int peakY = y + h - static_cast<int>(std::lrint(FFTPeacks[band]));
        const int barTop = y + h - static_cast<int>(std::lrint(FFTFallOff[band]));
        // Type 0 draws one-pixel columns side by side, the mark only where it lies inside the
        // buffer.
        if (DrawType == 0) {
            CopyBitmapRect(BitmapSpectrum, VisBuff, x + r, barTop, x + r + 1, y + h);
            if (PeakShow && inside.contains(x + r, peakY))
                reinterpret_cast<QRgb*>(VisBuff.scanLine(peakY))[x + r] = peak;
        } else if (DrawType == 1) {
            // Bars are LineWidth wide with a one-pixel gap: at width 3, band 2 starts at x + 8.
            // The mark row is clipped to the panel width and painted before the bar is copied.
            const int x0 = (LineWidth + 1) * r + x;
            const int from = std::max(x0, 0);
            const int to = std::min(x0 + LineWidth, Width());
            if (PeakShow && peakY >= 0 && peakY < h && from < to) {
                QRgb* row = reinterpret_cast<QRgb*>(VisBuff.scanLine(peakY));
                std::fill(row + from, row + to, peak);
            }
            CopyBitmapRect(BitmapSpectrum, VisBuff, x0, barTop, x0 + LineWidth, y + h);
        }
    }
    showBuffer();
}
