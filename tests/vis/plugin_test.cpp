// The plug-in host with the sample plug-in the project builds, and with files that are not plug-ins.
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "tests/support/files.h"
#include "tests/vis/vis_fixture.h"
#include "vis/ui/full_screen_window.h"

using namespace Qt::StringLiterals;

namespace {

class PluginTest : public VisFixture {
protected:
    // Every test gets the BBplugin folder inside its own temporary directory.
    void SetUp() override { ASSERT_TRUE(QDir(dir.path()).mkpath(u"BBplugin"_s)); }

    // Copies a library built by the project into a folder of the temporary directory, creating the
    // folder first. A failed copy is only an expectation failure, so the returned path may not
    // exist.
    QString install(const char* built, const QString& folder, const QString& name) {
        QString target = path(folder + u'/' + name);
        QDir(dir.path()).mkpath(folder);
        EXPECT_TRUE(QFile::copy(QString::fromUtf8(built), target));
        return target;
    }
    // Pixels of the sample plug-in's waveform colour on a screen.
    static int waveformPixels(const QImage& frame) {
        int count = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                count += frame.pixel(x, y) == 0xFFFFD040u;
        return count;
    }
};

TEST_F(PluginTest, TheSamplePluginDrawsIntoThePanelAndIntoFullScreen) {
    TBassSFX_VIS& host = visuals.SFX;
    FullScreenWindow window(host);
    const QString file = install(MARVOLIN_SAMPLE_PLUGIN, u"BBplugin"_s, u"sample_vis.so"_s);
    // Loading a plug-in and starting it are separate steps; the menu click below does the
    // starting.
    ASSERT_TRUE(host.setPlugin(file));
    EXPECT_EQ(host.plugin(), file);
    EXPECT_FALSE(host.Started()) << "loading does not start it";

    playTone(0.5, 440);
    visuals.menu.itemClicked(VisSwitch::FX);
    ASSERT_TRUE(host.Started());
    host.tick();
    // The panel is 185 pixels wide, so at least one waveform pixel per column is required.
    EXPECT_GE(waveformPixels(visuals.spectrumScreen.frame()), 185) << "one waveform pixel per column";

    host.setFullscreen(true);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(host.Started()) << "it keeps running in full screen";
    host.tick();
    // In full screen, frames go to the host's own FullScreenPanel, not to the visual panel.
    const QImage full = host.FullScreenPanel().frame();
    EXPECT_GE(waveformPixels(full), full.width());

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(host.fullscreen());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(host.Started()) << "back in the panel, running as before";
    // Resizing gives a fresh buffer, so waveform pixels found afterwards can only come from the
    // tick that follows.
    visuals.spectrumScreen.resize({185, 52});  // a clean panel: the next frame must come from the plug-in
    host.tick();
    EXPECT_GE(waveformPixels(visuals.spectrumScreen.frame()), 185);

    // A second Escape, outside full screen, must not toggle full screen back on.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(host.fullscreen()) << "Escape out of full screen changes nothing";
}

TEST_F(PluginTest, AFileThatIsNotOurPluginIsNamedWithItsReason) {
    TBassSFX_VIS& host = visuals.SFX;
    const QString good = install(MARVOLIN_SAMPLE_PLUGIN, u"BBplugin"_s, u"sample_vis.so"_s);
    // The six cases are plain text, the first 64 bytes of a real library, a wrong interface
    // version, a library without the entry function, a good plug-in in a folder that is not
    // allowed, and a file that does not exist.
    writeBytes(path(u"BBplugin/notes.so"_s), "not a library");
    QFile built(QString::fromUtf8(MARVOLIN_SAMPLE_PLUGIN));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    writeBytes(path(u"BBplugin/cut.so"_s), built.read(64));
    const struct {
        QString file;
        QString reason;
    } cases[] = {
        {path(u"BBplugin/notes.so"_s), u"файл не является библиотекой."_s},
        {path(u"BBplugin/cut.so"_s), u"библиотека не загружается ("_s},
        {install(MARVOLIN_ODD_VERSION_PLUGIN, u"BBplugin"_s, u"odd.so"_s),
         u"модуль собран для версии интерфейса 2, а программа поддерживает версию 1."_s},
        {install(MARVOLIN_NO_ENTRY_PLUGIN, u"SFX_SVPplugins"_s, u"none.so"_s),
         u"в библиотеке нет функции marvolin_vis_plugin."_s},
        {install(MARVOLIN_SAMPLE_PLUGIN, u"elsewhere"_s, u"sample_vis.so"_s),
         u"модули загружаются только из папок SFX_SVPplugins, BBplugin."_s},
        {path(u"BBplugin/missing.so"_s), u"файл не найден."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Each case starts with a good plug-in loaded, so the checks also show that a failed load
        // drops the previous plug-in.
        ASSERT_TRUE(host.setPlugin(good));
        QSignalSpy failed(&host, &TBassSFX_VIS::failed);
        EXPECT_FALSE(host.setPlugin(c.file));
        // Each failure emits failed exactly once. The message is checked with startsWith because
        // some reasons go on, such as the loader's own text after "(".
        ASSERT_EQ(failed.size(), 1);
        const QString told = failed.first().first().toString();
        EXPECT_TRUE(told.startsWith(u"Визуальный модуль \""_s + c.file + u"\" не загружен: "_s + c.reason))
            << told.toStdString();
        EXPECT_TRUE(host.plugin().isEmpty());
        EXPECT_FALSE(host.loaded());
        // The .loading mark beside the file is removed even when the load fails.
        EXPECT_FALSE(QFile::exists(c.file + u".loading"_s)) << "the mark goes with the loading";
    }
    playTone(0.5);
    // With no plug-in, StartDraw still runs the timer (drawing) while Started stays false.
    host.StartDraw();
    host.tick();
    EXPECT_FALSE(host.Started()) << "with no plug-in the timer runs and nothing renders";
    EXPECT_TRUE(host.drawing());
}

// A mark left beside a plug-in is what a program that ended while loading it leaves behind.
TEST_F(PluginTest, APluginThatEndedTheProgramWhileLoadingIsLeftOutAtStartUntilChosen) {
    TBassSFX_VIS& host = visuals.SFX;
    const QString file = install(MARVOLIN_SAMPLE_PLUGIN, u"BBplugin"_s, u"sample_vis.so"_s);
    // setStartPlugin reports by returning its notice; an empty string means the plug-in was
    // loaded.
    EXPECT_TRUE(host.setStartPlugin(file).isEmpty());
    EXPECT_TRUE(host.loaded());
    EXPECT_FALSE(QFile::exists(file + u".loading"_s));

    // An empty file is enough for a mark; only its presence is checked.
    writeBytes(file + u".loading"_s, {});
    QSignalSpy failed(&host, &TBassSFX_VIS::failed);
    // Two starts in a row show that the mark survives a refused start.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        const QString notice = host.setStartPlugin(file);
        EXPECT_TRUE(notice.startsWith(u"Визуальный модуль \""_s + file +
                                      u"\" не загружен: программа завершилась аварийно, когда он загружался"_s))
            << notice.toStdString();
        EXPECT_FALSE(host.loaded());
        EXPECT_TRUE(QFile::exists(file + u".loading"_s)) << "left out at every start";
    }
    // Start-up refusals come back only as the returned notice and never emit failed.
    EXPECT_TRUE(failed.isEmpty()) << "at start nothing asks for a box";

    // An explicit setPlugin ignores the mark and removes it once the load succeeds.
    ASSERT_TRUE(host.setPlugin(file)) << "the operator's own choice loads it";
    EXPECT_FALSE(QFile::exists(file + u".loading"_s));
    EXPECT_TRUE(host.setStartPlugin(file).isEmpty()) << "and the next start loads it again";
}

}  // namespace
