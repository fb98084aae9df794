#pragma once

#include <array>

#include "vis/bass_simple_vis.h"

// `TSpectrum3D`, a scrolling spectrogram: each frame paints one column, one pixel per FFT bin coloured by its
// level through a colour ramp, and moves on, wrapping at the right edge, with a cursor line where the next
// column goes. Draw type 3 paints the left and right levels instead.
class TSpectrum3D : public TBassSimpleVis {
    Q_OBJECT
public:
    TSpectrum3D(PlayerTap& player, VisScreen& screen, int milisecond, QObject* parent = nullptr);

    // Draw types: the FFT sizes of "128", "256" and "512", and "ChanelLevel".
    enum { Bins128, Bins256, Bins512, ChanelLevel };

    std::array<QRgb, 256> BitGradArray{};  // the colour of each level
    std::array<float, 256> MaxMatrix{};    // the reference of each position
    QColor PenColor2 = fromBgr(0x999999);  // cursor
    float mnog = 1.0f;
    int SpecPos = 0;

    void DrawFrame() override;
    void StartDraw() override;
    // The settings' list: the draw type, and for the FFT types the buffer's height (128, 256 or 512).
    void chooseDrawType(int type);
};
