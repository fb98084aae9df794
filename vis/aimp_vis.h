#pragma once

#include "vis/bass_simple_vis.h"

// `TAimpVis` ("AIMP Analog Meter"): two needle meters, left and right, over a dial, with an overlay in front of
// the needles. A needle jumps up to a rising level and falls back by `AnalogSpeed` of the scale per frame.
class TAimpVis : public TBassSimpleVis {
    Q_OBJECT
public:
    TAimpVis(PlayerTap& player, VisScreen& screen, int milisecond, QObject* parent = nullptr);

    QImage b1;  // the dial, 230 × 130
    QImage b2;  // the overlay; its pure blue is transparent
    float max1 = 0;
    float max2 = 0;
    int Margin = 3;
    float AnalogSpeed = 0.04f;
    float AnalogMax = 0.75f;
    int PenWidth = 2;

    void DrawFrame() override;
    // Draws a frame with the level the player gives, so the needles fall back visibly once it stops.
    void Clear() override;
    void StartDraw() override;
    // The angle of a needle at position `position` (0 to 1), radians, screen y growing downward.
    float needleAngle(float position) const;
};

// Our own dial pictures: the scale and the cover over the needles' pivot, in the program's dark look. The
// overlay is pure blue wherever the needles must show.
QImage aimpDialPicture();
QImage aimpOverlayPicture();
