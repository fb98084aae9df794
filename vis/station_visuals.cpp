#include "vis/station_visuals.h"

StationVisuals::StationVisuals(TBassSimple& player, QObject* parent) : QObject(parent), tap(player) {
    SPCT3d.DrawType = TSpectrum3D::Bins512;
}
