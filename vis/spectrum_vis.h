#pragma once

#include <array>

#include "vis/bass_simple_vis.h"

// `TSpectrum`, the default visual of `pSPCT`: a linear-frequency spectrum of 512-point FFT bins grouped into
// bands, drawn as bars or one-pixel columns cut from a two-colour gradient, with falling bars and slower
// falling peak marks. Each bin is measured against the loudest it has been since the start (from the
// reference curve), so quiet and loud music both fill the panel.
class TSpectrum : public TBassSimpleVis {
    Q_OBJECT
public:
    TSpectrum(PlayerTap& player, VisScreen& screen, int milisecond, QObject* parent = nullptr);

    std::array<float, 256> FFTPeacks{};   // peak mark heights, pixels
    std::array<float, 256> FFTFallOff{};  // bar heights, pixels
    std::array<float, 256> PickData1{};   // magnitudes, then levels, then band levels
    std::array<float, 256> PickData2{};   // the reference of each bin
    QImage BitmapSpectrum;                // the gradient bars are cut from
    float mnog = 1.0f;
    float mnogMatrix = 0.8f;
    int LineCount = 50;
    int LineWidth = 3;
    bool PeakShow = true;
    float PeakFall = 0.7f;
    float LineFall = 3.0f;
    QColor PeakColor = fromBgr(0x969696);
    QColor PenColor2 = fromBgr(0x0000FF);
    float PenCenter = 0.8f;

    void DrawFrame() override;
    // Rebuilds the gradient and restarts the levels from the reference curve, then the timer runs.
    void StartDraw() override;
    // Rebuilds the gradient and restarts the levels without touching the timer (a colour changed).
    void restart();
    // Renders one frame at (x, y) of the buffer and hands the buffer to the screen.
    void DrawTo(int x, int y);

protected:
    void Resized() override;
};
