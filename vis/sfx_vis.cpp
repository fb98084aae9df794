/*
 * Hosts one visual plug-in at a time on the lite base. load checks the file and its folder, opens
 * the library under a loading mark, creates an instance for the current surface and keeps the two
 * together in Loaded. StartDraw and StopDraw run the timer and call the plug-in's start and stop,
 * while m_started tracks whether the instance is started. DrawFrame hands the plug-in the newest
 * sound, its spectrum and the surface's pixels. Switching full screen stops drawing and reloads
 * the plug-in, so its instance is made for the new surface's size.
 */
#include "vis/sfx_vis.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "vis/player_tap.h"
#include "vis/plugin/marvolin_vis_plugin.h"
#include "vis/plugin_library.h"

using namespace Qt::StringLiterals;

struct TBassSFX_VIS::Loaded {
    Loaded(std::unique_ptr<PluginLibrary> opened, void* made)
        : library(std::move(opened)), api(&library->api()), instance(made) {}
    // The destructor body runs before the members are destroyed, so the library is still open when
    // destroy runs.
    ~Loaded() { api->destroy(instance); }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;

    std::unique_ptr<PluginLibrary> library;
    const MarvolinVisPlugin* api;
    void* instance;
};

namespace {

constexpr int kSoundFrames = 1024;

QString notLoaded(const QString& path, const QString& reason) {
    return u"Визуальный модуль \""_s + path + u"\" не загружен: "_s + reason + u'.';
}

}  // namespace

// Returns only the names, sorted by name, of regular files ending in .so; nothing here checks that
// they load.
QStringList pluginFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
}

TBassSFX_VIS::TBassSFX_VIS(PlayerTap& player, VisScreen& screen, int milisecond, QStringList pluginFolders,
                           QObject* parent)
    : TBassSimpleVisLite(player, screen, milisecond, parent), m_folders(std::move(pluginFolders)) {}

TBassSFX_VIS::~TBassSFX_VIS() = default;

VisScreen& TBassSFX_VIS::surface() {
    // In full screen the plug-in draws on the full-screen panel, otherwise on the screen given at
    // construction.
    return m_fullscreen ? m_fullScreenPanel : *paintBox;
}

bool TBassSFX_VIS::allowed(const QString& path) const {
    const QFileInfo file(path);
    // canonicalPath is empty when the folder does not exist, and that rejects the file.
    const QString folder = file.absoluteDir().canonicalPath();
    // Folders are compared as they are now, links resolved, so no path leads out of them.
    return file.isFile() && !folder.isEmpty() &&
           std::any_of(m_folders.begin(), m_folders.end(),
                       [&folder](const QString& allowed) { return QFileInfo(allowed).canonicalFilePath() == folder; });
}

bool TBassSFX_VIS::setPlugin(const QString& path) {
    // A failure is reported through failed, whereas setStartPlugin returns the reason to its
    // caller instead.
    const QString why = load(path, false);
    if (!why.isEmpty())
        Q_EMIT failed(why);
    return why.isEmpty();
}

QString TBassSFX_VIS::setStartPlugin(const QString& path) {
    return load(path, true);
}

QString TBassSFX_VIS::load(const QString& path, bool atStart) {
    m_pluginPath.clear();
    // The previous plug-in is destroyed before any check, so a failed load leaves none loaded;
    // m_started is kept, so a successful load restarts drawing if it was on.
    m_loaded.reset();
    // Only a load at start refuses a plug-in whose mark was left behind; a load through setPlugin
    // tries it again.
    if (atStart && LoadingMark::leftBehind(path))
        return notLoaded(path,
                         u"программа завершилась аварийно, когда он загружался в прошлый раз. Чтобы "
                         u"попробовать снова, дважды щёлкните его на странице «SFX» настроек"_s);
    if (!QFileInfo(path).isFile())
        return notLoaded(path, u"файл не найден"_s);
    if (!allowed(path)) {
        QStringList folders;
        for (const QString& folder : m_folders)
            folders << QFileInfo(folder).fileName();
        return notLoaded(path, u"модули загружаются только из папок "_s + folders.join(u", "_s));
    }
    // Everything that runs the plug-in's code while it loads happens under the mark.
    const LoadingMark mark(path);
    QString why;
    std::unique_ptr<PluginLibrary> library = PluginLibrary::open(path, &why);
    if (!library)
        return notLoaded(path, why);
    // The instance is sized to the surface at load time, so a new size needs a reload, as
    // setFullscreen does.
    const QSize size = surface().size();
    void* instance = library->api().create(size.width(), size.height());
    if (!instance)
        return notLoaded(path, u"модуль не смог начать работу на поверхности "_s + QString::number(size.width()) +
                                   u'×' + QString::number(size.height()));
    m_loaded = std::make_unique<Loaded>(std::move(library), instance);
    m_pluginPath = path;
    if (m_started)
        StartDraw();
    return {};
}

void TBassSFX_VIS::setFullscreen(bool on) {
    if (on == m_fullscreen)
        return;
    // StopDraw clears m_started, so the value is saved here and restored for the reload to start
    // drawing again.
    const bool wasStarted = m_started;
    StopDraw();
    m_fullscreen = on;
    Q_EMIT fullscreenChanged(on);
    m_started = wasStarted;
    if (!m_pluginPath.isEmpty())
        setPlugin(QString(m_pluginPath));
}

void TBassSFX_VIS::StartDraw() {
    TBassSimpleVisLite::StartDraw();
    // Without a plug-in, m_started stays false even though the timer runs, and DrawFrame then
    // returns at once.
    m_started = false;
    if (m_loaded) {
        m_loaded->api->start(m_loaded->instance);
        m_started = true;
    }
}

void TBassSFX_VIS::StopDraw() {
    TBassSimpleVisLite::StopDraw();
    // stop is called only for an instance that was started.
    if (m_loaded && m_started)
        m_loaded->api->stop(m_loaded->instance);
    m_started = false;
}

void TBassSFX_VIS::DrawFrame() {
    if (!m_started || !m_loaded)
        return;
    VisScreen& target = surface();
    QImage& canvas = target.canvas();
    MarvolinVisFrame frame{};
    frame.samples = bassObj.frames(kSoundFrames);
    frame.frames = kSoundFrames;
    frame.sample_rate = 44100;
    // spectrum(512) gives 256 magnitudes, matching bins, and leaves the frames buffer alone.
    frame.spectrum = bassObj.spectrum(512);
    frame.bins = 256;
    frame.pixels = reinterpret_cast<uint32_t*>(canvas.bits());
    frame.width = canvas.width();
    frame.height = canvas.height();
    // Dividing bytesPerLine by 4 gives the stride in 32-bit pixels, which may exceed the width.
    frame.stride = static_cast<int32_t>(canvas.bytesPerLine() / 4);
    m_loaded->api->render(m_loaded->instance, &frame);
    target.touched();
}
