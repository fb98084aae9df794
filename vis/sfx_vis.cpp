#include "vis/sfx_vis.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

#include <algorithm>

#include "vis/player_tap.h"
#include "vis/plugin/marvolin_vis_plugin.h"

struct TBassSFX_VIS::Loaded {
    Loaded(void* opened, const MarvolinVisPlugin* entry, void* made) : library(opened), api(entry), instance(made) {}
    ~Loaded() {
        api->destroy(instance);
        dlclose(library);
    }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;

    void* library;
    const MarvolinVisPlugin* api;
    void* instance;
};

namespace {

constexpr int kSoundFrames = 1024;

bool complete(const MarvolinVisPlugin* api) {
    return api && api->version == MARVOLIN_VIS_PLUGIN_VERSION && api->create && api->start && api->stop &&
           api->render && api->destroy;
}

}  // namespace

QStringList pluginFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
}

TBassSFX_VIS::TBassSFX_VIS(PlayerTap& player, VisScreen& screen, int milisecond, QStringList pluginFolders,
                           QObject* parent)
    : TBassSimpleVisLite(player, screen, milisecond, parent), m_folders(std::move(pluginFolders)) {}

TBassSFX_VIS::~TBassSFX_VIS() = default;

VisScreen& TBassSFX_VIS::surface() {
    return Rf ? FullScreenPanel : *paintBox;
}

bool TBassSFX_VIS::allowed(const QString& path) const {
    const QFileInfo file(path);
    const QString folder = file.absoluteDir().canonicalPath();
    // Folders are compared as they are now, links resolved, so no path leads out of them.
    return file.isFile() && !folder.isEmpty() &&
           std::any_of(m_folders.begin(), m_folders.end(),
                       [&folder](const QString& allowed) { return QFileInfo(allowed).canonicalFilePath() == folder; });
}

bool TBassSFX_VIS::setPlugin(const QString& path) {
    Rp.clear();
    m_loaded.reset();
    VisScreen& target = surface();
    void* library = allowed(path) ? dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    const auto entry =
        library ? reinterpret_cast<MarvolinVisPluginEntry>(dlsym(library, MARVOLIN_VIS_PLUGIN_ENTRY)) : nullptr;
    const MarvolinVisPlugin* api = entry ? entry() : nullptr;
    void* instance = complete(api) ? api->create(target.size().width(), target.size().height()) : nullptr;
    if (!instance) {
        if (library)
            dlclose(library);
        Q_EMIT failed(QString::fromLatin1(kInitError));
        return false;
    }
    m_loaded = std::make_unique<Loaded>(library, api, instance);
    Rp = path;
    if (Started)
        StartDraw();
    return true;
}

void TBassSFX_VIS::setFullscreen(bool on) {
    if (on == Rf)
        return;
    const bool wasStarted = Started;
    StopDraw();
    Rf = on;
    Q_EMIT fullscreenChanged(on);
    Started = wasStarted;
    if (!Rp.isEmpty())
        setPlugin(QString(Rp));
}

void TBassSFX_VIS::StartDraw() {
    TBassSimpleVisLite::StartDraw();
    Started = false;
    if (m_loaded) {
        m_loaded->api->start(m_loaded->instance);
        Started = true;
    }
}

void TBassSFX_VIS::StopDraw() {
    TBassSimpleVisLite::StopDraw();
    if (m_loaded && Started)
        m_loaded->api->stop(m_loaded->instance);
    Started = false;
}

void TBassSFX_VIS::DrawFrame() {
    if (!Started || !m_loaded)
        return;
    VisScreen& target = surface();
    QImage& canvas = target.canvas();
    MarvolinVisFrame frame{};
    frame.samples = bassObj.frames(kSoundFrames);
    frame.frames = kSoundFrames;
    frame.sample_rate = 44100;
    frame.spectrum = bassObj.spectrum(512);
    frame.bins = 256;
    frame.pixels = reinterpret_cast<uint32_t*>(canvas.bits());
    frame.width = canvas.width();
    frame.height = canvas.height();
    frame.stride = static_cast<int32_t>(canvas.bytesPerLine() / 4);
    m_loaded->api->render(m_loaded->instance, &frame);
    target.touched();
}
