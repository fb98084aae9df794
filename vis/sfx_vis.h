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
    TBassSFX_VIS(PlayerTap& player, VisScreen& screen, int milisecond, QStringList pluginFolders,
                 QObject* parent = nullptr);
    ~TBassSFX_VIS() override;

    // The surface the plug-in draws on in full screen.
    VisScreen& FullScreenPanel() { return m_fullScreenPanel; }
    bool fullscreen() const { return m_fullscreen; }
    // Moves the plug-in between the panel and full screen, running if it ran.
    void setFullscreen(bool on);
    // The loaded plug-in's path, empty when none.
    QString plugin() const { return m_pluginPath; }
    // Whether the plug-in renders.
    bool Started() const { return m_started; }
    // Loads a plug-in in place of the one loaded; it starts at once if the host runs. A file that is not a
    // plug-in of ours (missing, out of the plug-in folders, not a library, no entry, another version) leaves the
    // host with none and `failed` tells the operator which file and why.
    bool setPlugin(const QString& path);
    // Loads the plug-in the station starts with, as setPlugin does, unless loading it ended the program last
    // time: that one is left out until the operator chooses it. Returns what the operator should be told, empty
    // when it loaded; `failed` stays silent, as no one has asked for anything yet.
    QString setStartPlugin(const QString& path);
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
    // The reason it did not load, for the operator; empty when it did. At start a plug-in whose loading ended
    // the program last time is not tried.
    QString load(const QString& path, bool atStart);

    QStringList m_folders;
    std::unique_ptr<Loaded> m_loaded;
    bool m_fullscreen = false;
    QString m_pluginPath;
    bool m_started = false;
    VisScreen m_fullScreenPanel{{640, 480}};
};

// The plug-in files of a folder, by name: "*.so".
QStringList pluginFiles(const QString& folder);
