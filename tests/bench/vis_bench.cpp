// Visual speed: milliseconds per frame of each visual at its size on the main window and at four times as
// many pixels (twice the width and the height), and the share of one core the program uses on air with the
// spectrum drawing at its 30 ms tick into a shown panel, beside the same run with no visual. Prints figures;
// asserts nothing.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <cstdio>
#include <functional>

#include "audio/audio_library.h"
#include "audio/bass_simple_fx.h"
#include "audio/engine/engine.h"
#include "tests/support/mp3_fixture.h"
#include "vis/station_visuals.h"
#include "vis/ui/vis_panel.h"

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Milliseconds per frame over `frames` frames.
double msPerFrame(const std::function<void()>& frame, int frames = 400) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i)
        frame();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6 / frames;
}

// Per cent of one core used while the event loop runs for `seconds`.
double coreShare(int seconds) {
    const double before = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    return 100 * (cpuSeconds() - before) / (static_cast<double>(wall.nsecsElapsed()) / 1e9);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString plugins = QDir(dir.path()).filePath(QStringLiteral("BBplugin"));
    QDir().mkpath(plugins);
    QFile::copy(QStringLiteral(MARVOLIN_SAMPLE_PLUGIN), plugins + QStringLiteral("/sample_vis.so"));
    const QString file = QDir(dir.path()).filePath(QStringLiteral("tone.mp3"));
    makeTone(file, {.seconds = 120, .frequency = 440});

    engine::Engine engine(engine::makeRealClock(), engine::makeNullSink());
    AudioLibrary library(engine);
    TBassSimpleFX player(library);
    StationVisuals visuals(player, dir.path() + QLatin1Char('/'));
    if (!player.Play(file).ok())
        return 1;
    coreShare(1);  // decode-ahead settles

    const struct {
        const char* name;
        TBassSimpleVis* visual;
    } buffered[] = {{"level bar", &visuals.ch},
                    {"spectrum", &visuals.SPCT},
                    {"3D spectrum", &visuals.SPCT3d},
                    {"oscilloscope", &visuals.os},
                    {"analog meter", &visuals.aimp}};
    std::printf("ms per frame            default     4x pixels (target < 1 ms at default)\n");
    for (const auto& b : buffered) {
        const QSize size(b.visual->Width(), b.visual->Height());
        b.visual->StartDraw();
        const double small = msPerFrame([&] { b.visual->DrawFrame(); });
        b.visual->setWidth(2 * size.width());
        b.visual->setHeight(2 * size.height());
        const double large = msPerFrame([&] { b.visual->DrawFrame(); });
        b.visual->StopDraw();
        b.visual->setWidth(size.width());
        b.visual->setHeight(size.height());
        std::printf("%-20s %9.3f %13.3f   (%dx%d)\n", b.name, small, large, size.width(), size.height());
    }
    TBassSFX_VIS& host = visuals.SFX;
    const QString sample = plugins + QStringLiteral("/sample_vis.so");
    double pluginSmall = -1, pluginLarge = -1;
    if (host.setPlugin(sample)) {
        host.StartDraw();
        pluginSmall = msPerFrame([&] { host.DrawFrame(); });
        visuals.spectrumScreen.resize({370, 102});
        host.setPlugin(sample);
        pluginLarge = msPerFrame([&] { host.DrawFrame(); });
        host.StopDraw();
        visuals.spectrumScreen.resize({185, 51});
    }
    std::printf("%-20s %9.3f %13.3f   (185x51)\n", "sample plug-in", pluginSmall, pluginLarge);

    // On air the panel repaints each frame the spectrum presents; that is part of the cost.
    VisPanel panel(QStringLiteral("pSPCT"), {185, 51});
    panel.showScreen(visuals.spectrumScreen);
    panel.show();
    const double none = coreShare(8);
    visuals.SPCT.StartDraw();
    const double spectrum = coreShare(8);
    visuals.SPCT.StopDraw();
    std::printf("on air, one core: no visual %.2f %%, spectrum at 30 ms %.2f %%, added %.2f %% (target < 3 %%)\n", none,
                spectrum, spectrum - none);
    return 0;
}
