/*
 * Builds each plug-in folder by appending its name to appPath with no separator added, so appPath
 * must end in one.
 */
#include "vis/station_visuals.h"

QString pluginFolder(const QString& appPath, PluginFolder folder) {
    return appPath + (folder == SvpPlugins ? QStringLiteral("SFX_SVPplugins") : QStringLiteral("BBplugin"));
}

StationVisuals::StationVisuals(TBassSimple& player, const QString& appPath, QObject* parent)
    : QObject(parent),
      tap(player),
      SFX(tap, spectrumScreen, 30, {pluginFolder(appPath, SvpPlugins), pluginFolder(appPath, BbPlugins)}),
      menu(tap, {&SPCT, &SPCT3d, &os, &aimp, &SFX}, ch) {
    // Set directly, so the screen's height is not changed here.
    SPCT3d.DrawType = TSpectrum3D::Bins512;
}
