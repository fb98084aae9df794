#pragma once

#include "vis/bass_simple_vis.h"

// The two-channel level bar of `pChannels`: the left bar grows leftward and the right bar rightward from a
// central gap of 2 × `CenterSpace` pixels.
class TChannel_vis : public TBassSimpleVis {
    Q_OBJECT
public:
    TChannel_vis(PlayerTap& player, VisScreen& screen, int milisecond, QObject* parent = nullptr);

    bool Border = false;  // outline the background in `PenColor`
    int CenterSpace = 2;

    void DrawFrame() override;
};
