#pragma once

#include <QObject>

#include "vis/aimp_vis.h"
#include "vis/bass_simple_vis.h"
#include "vis/channel_vis.h"
#include "vis/osc_vis_fx.h"
#include "vis/player_tap.h"
#include "vis/sfx_vis.h"
#include "vis/spectrum3d.h"
#include "vis/spectrum_vis.h"
#include "vis/vis_screen.h"
#include "vis/vis_switch.h"

class TBassSimple;

// The two plug-in folders beside the program: the left and the right list of the settings' "SFX" page.
enum PluginFolder { SvpPlugins, BbPlugins };
QString pluginFolder(const QString& appPath, PluginFolder folder);

// The main window's visuals over the station's player: the level bar on `pChannels`, the five visuals of
// `pSPCT`, the menu that switches them, and the plug-in folders. All are created stopped. GUI thread.
class StationVisuals : public QObject {
    Q_OBJECT
public:
    // Plug-ins are loaded from the folders "SFX_SVPplugins" and "BBplugin" of `appPath` only.
    StationVisuals(TBassSimple& player, const QString& appPath, QObject* parent = nullptr);

    PlayerTap tap;
    VisScreen spectrumScreen{{185, 51}};  // pSPCT
    VisScreen channelsScreen{{89, 10}};   // pChannels
    TChannel_vis ch{tap, channelsScreen, 30};
    TSpectrum SPCT{tap, spectrumScreen, 30};
    TSpectrum3D SPCT3d{tap, spectrumScreen, 10};
    TOcilloScopeFX os{tap, spectrumScreen, 30};
    TAimpVis aimp{tap, spectrumScreen, 30};
    TBassSFX_VIS SFX;
    VisSwitch menu;
};
