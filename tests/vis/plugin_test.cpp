// The plug-in host with the sample plug-in the project builds, and with files that are not plug-ins.
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "tests/vis/vis_fixture.h"
#include "vis/ui/full_screen_window.h"

using namespace Qt::StringLiterals;

namespace {

class PluginTest : public VisFixture {
protected:
    void SetUp() override { ASSERT_TRUE(QDir(dir.path()).mkpath(u"BBplugin"_s)); }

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
    ASSERT_TRUE(host.setPlugin(file));
    EXPECT_EQ(host.plugin(), file);
    EXPECT_FALSE(host.Started) << "loading does not start it";

    playTone(0.5, 440);
    visuals.menu.itemClicked(VisSwitch::FX);
    ASSERT_TRUE(host.Started);
    host.tick();
    EXPECT_GE(waveformPixels(visuals.spectrumScreen.frame()), 185) << "one waveform pixel per column";

    host.setFullscreen(true);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(host.Started) << "it keeps running in full screen";
    host.tick();
    const QImage full = host.FullScreenPanel.frame();
    EXPECT_GE(waveformPixels(full), full.width());

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(host.fullscreen());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(host.Started) << "back in the panel, running as before";
    visuals.spectrumScreen.resize({185, 52});  // a clean panel: the next frame must come from the plug-in
    host.tick();
    EXPECT_GE(waveformPixels(visuals.spectrumScreen.frame()), 185);

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(host.fullscreen()) << "Escape out of full screen changes nothing";
}

TEST_F(PluginTest, AFileThatIsNotOurPluginLeavesTheHostWithoutOne) {
    TBassSFX_VIS& host = visuals.SFX;
    const QString good = install(MARVOLIN_SAMPLE_PLUGIN, u"BBplugin"_s, u"sample_vis.so"_s);
    QFile text(path(u"BBplugin/notes.so"_s));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a library");
    text.close();
    const struct {
        QString file;
        const char* why;
    } cases[] = {
        {path(u"BBplugin/notes.so"_s), "not a library"},
        {install(MARVOLIN_ODD_VERSION_PLUGIN, u"BBplugin"_s, u"odd.so"_s), "another version"},
        {install(MARVOLIN_NO_ENTRY_PLUGIN, u"SFX_SVPplugins"_s, u"none.so"_s), "no entry"},
        {install(MARVOLIN_SAMPLE_PLUGIN, u"elsewhere"_s, u"sample_vis.so"_s), "outside the plug-in folders"},
        {path(u"BBplugin/missing.so"_s), "no such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(host.setPlugin(good));
        QSignalSpy failed(&host, &TBassSFX_VIS::failed);
        EXPECT_FALSE(host.setPlugin(c.file));
        ASSERT_EQ(failed.size(), 1);
        EXPECT_EQ(failed.first().first().toString(), u"Error to init BASS_SFX"_s);
        EXPECT_TRUE(host.plugin().isEmpty());
        EXPECT_FALSE(host.loaded());
    }
    playTone(0.5);
    host.StartDraw();
    host.tick();
    EXPECT_FALSE(host.Started) << "with no plug-in the timer runs and nothing renders";
    EXPECT_TRUE(host.drawing());
}

}  // namespace
