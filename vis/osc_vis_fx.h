#pragma once

#include "vis/bass_simple_vis.h"

// `TOcilloScopeFX`: the waveform of every channel across the panel, +1 at the top, -1 at the bottom; the left
// channel in `Pen2Color`, the right one over it in `PenColor`.
class TOcilloScopeFX : public TBassSimpleVis {
    Q_OBJECT
public:
    TOcilloScopeFX(PlayerTap& player, VisScreen& screen, int milisecond, QObject* parent = nullptr);

    QColor Pen2Color = fromBgr(0x00FF00);
    int ScopeOff;  // height of the trace area

    void DrawFrame() override;
};
