#pragma once

#include <QStringList>

#include <memory>

#include "vis/bass_simple_vis.h"
#include "vis/vis_screen.h"

// `TBassSFX_VIS` ("SFX"): hosts a visual plug-in (vis/plugin/marvolin_vis_plugin.h) that draws the sound on air
// into the visual panel or, in full screen, into a surface of the screen's size. Plug-ins are loaded only from
// the folders given at creation. GUI thread.
class TBassSFX_VIS : public TBassSimpleVisLite {
    Q_OBJECT
public:
    static constexpr const char* kInitError = "Error to init BASS_SFX";

    TBassSFX_VIS(PlayerTap& player, VisScreen& screen, int milisecond, QStringList pluginFolders,
                 QObject* parent = nullptr);
    ~TBassSFX_VIS() override;

    bool Rf = false;       // full screen
    QString Rp;            // the loaded plug-in's path, empty when none
    bool Started = false;  // the plug-in renders
    VisScreen FullScreenPanel{{640, 480}};

    bool fullscreen() const { return Rf; }
    // Moves the plug-in between the panel and full screen, running if it ran.
    void setFullscreen(bool on);
    QString plugin() const { return Rp; }
    // Loads a plug-in in place of the one loaded; it starts at once if the host runs. A file that is not a
    // plug-in of ours (not a library, another version, no entry, out of the plug-in folders) leaves the host
    // with none and reports kInitError through `failed`.
    bool setPlugin(const QString& path);
    bool loaded() const { return m_loaded != nullptr; }

    void StartDraw() override;
    void StopDraw() override;
    void DrawFrame() override;

Q_SIGNALS:
    void fullscreenChanged(bool on);
    void failed(const QString& message);

private:
    struct Loaded;
    VisScreen& surface();
    bool allowed(const QString& path) const;

    QStringList m_folders;
    std::unique_ptr<Loaded> m_loaded;
};

// The plug-in files of a folder, by name: "*.so".
QStringList pluginFiles(const QString& folder);
