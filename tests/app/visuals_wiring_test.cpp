// The visual menu and the meters in the program: what the menu ticks, which visual draws, and how they follow
// the player and the station.
#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "app/application.h"
#include "app/core_module.h"
#include "app/main_form.h"
#include "app/skin.h"
#include "tests/support/files.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/scripted_prompt.h"
#include "vis/ui/vis_panel.h"

using namespace Qt::StringLiterals;

namespace {

// Builds a whole Application over a fresh temporary folder with a scripted prompt. The destructor
// calls setSkin(false) after every test of this fixture.
class VisualsWiringTest : public ::testing::Test {
protected:
    ~VisualsWiringTest() override { setSkin(false); }

    // Which of the five visuals of the panel have their timers running.
    std::vector<bool> running() const {
        // Index i holds the VisSwitch::Item whose value is i. The tests index visItems the same
        // way, so running() and ticks() can be compared against the same literals.
        std::vector<bool> on;
        on.reserve(VisSwitch::ItemCount);
        for (int i = 0; i < VisSwitch::ItemCount; ++i)
            on.push_back(app->visuals().menu.visual(static_cast<VisSwitch::Item>(i)).drawing());
        return on;
    }
    // Gives one entry per action in the panel's visItems, in their stored order. The tests pick
    // actions by VisSwitch::Item, so index 2 is Ocillo and index 3 is Aimp.
    std::vector<bool> ticks() const {
        std::vector<bool> on;
        for (QAction* item : app->mainWindow().top().nowPlaying.visItems)
            on.push_back(item->isChecked());
        return on;
    }

    QTemporaryDir dir;
    ScriptedPrompt prompt;
    // The application is declared after dir and prompt, so both exist when it is built. Members
    // are destroyed in reverse order, so both also outlive it.
    std::unique_ptr<Application> app = std::make_unique<Application>(dir.path() + u'/', prompt);
};

TEST_F(VisualsWiringTest, TheMenuAndThePlayerStartOnlyTheChosenVisual) {
    using V = std::vector<bool>;
    const NowPlayingControls& panel = app->mainWindow().top().nowPlaying;
    EXPECT_EQ(panel.spectrum->accessibleName(), u"Визуализация"_s);
    EXPECT_EQ(ticks(), (V{true, false, false, false, false})) << "every start begins with the spectrum";

    // Nothing is playing yet, so only the tick moves to the third entry and no timer starts.
    panel.visItems[VisSwitch::Ocillo]->trigger();
    EXPECT_EQ(ticks(), (V{false, false, true, false, false}));
    EXPECT_EQ(running(), V(5, false)) << "nothing plays: only the tick moves";

    const QString file = QDir(dir.path()).filePath(u"tone.mp3"_s);
    makeTone(file, {.seconds = 30});
    QTimer* meters = app->core().timerChannels();
    ASSERT_TRUE(app->player().Play(file).ok());
    // qWaitFor keeps processing events so the start of playback can reach the meter timer. The
    // wait is capped at 5000 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return meters->isActive(); }, 5000)) << "the meters start with playback";
    EXPECT_EQ(running(), (V{false, false, true, false, false}));

    // Switching during playback moves drawing from the oscilloscope entry to the Aimp entry.
    panel.visItems[VisSwitch::Aimp]->trigger();
    EXPECT_EQ(running(), (V{false, false, false, true, false}));
    // A second trigger on the ticked item makes the ticks and the running visuals disagree:
    // nothing is ticked, yet Aimp keeps drawing.
    panel.visItems[VisSwitch::Aimp]->trigger();
    EXPECT_EQ(ticks(), V(5, false)) << "a click on the ticked item leaves none ticked";
    EXPECT_EQ(running(), (V{false, false, false, true, false}));

    // The spectrum is ticked again so the station stop has a ticked visual to stop, and
    // StopStation then runs with chNotifyStopStation off.
    panel.visItems[VisSwitch::Spectr]->trigger();
    app->options().setFlag(Opt::chNotifyStopStation, false);
    app->station().StopStation();
    EXPECT_EQ(running(), V(5, false)) << "the station's stop stops the ticked visual";
    EXPECT_FALSE(app->visuals().ch.drawing());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !meters->isActive(); }, 5000)) << "the meters stop by themselves";
}

// The plug-in the program starts with: whatever is wrong with it is logged with the file and the reason, and no
// box holds up the start.
TEST_F(VisualsWiringTest, OffTheScreenTheMetersAndVisualsRestAndComeBackAsTheyWere) {
    using V = std::vector<bool>;
    app->show();
    MainForm& window = app->mainWindow();
    // The window is exposed before playback starts, so each way of leaving the screen starts from
    // a visible window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString file = QDir(dir.path()).filePath(u"tone.mp3"_s);
    makeTone(file, {.seconds = 30});
    QTimer* meters = app->core().timerChannels();
    ASSERT_TRUE(app->player().Play(file).ok());
    ASSERT_TRUE(QTest::qWaitFor([&] { return meters->isActive(); }, 5000));
    ASSERT_EQ(running(), (V{true, false, false, false, false}));

    // Each way of leaving is paired with a label that tags every failed expectation. After each
    // one, showMaximized brings the window back, and the spectrum-only state must return.
    const std::vector<std::pair<const char*, std::function<void()>>> leaving{
        {"minimised", [&] { window.showMinimized(); }}, {"hidden", [&] { window.hide(); }}};
    for (const auto& [how, leave] : leaving) {
        leave();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !meters->isActive(); }, 5000)) << how;
        EXPECT_EQ(running(), V(5, false)) << how;
        EXPECT_FALSE(app->visuals().ch.drawing()) << how;
        window.showMaximized();
        EXPECT_TRUE(QTest::qWaitFor([&] { return meters->isActive(); }, 5000)) << how;
        EXPECT_EQ(running(), (V{true, false, false, false, false})) << how;
        EXPECT_TRUE(app->visuals().ch.drawing()) << how;
    }
    app->player().Stop();
}

// Each case prepares BBplugin/vis.so in a fresh folder and starts an Application over it. It
// checks that the reason reaches Errors.txt and a single balloon, that the scripted prompt shows
// nothing, and that SFX stays unloaded.
TEST(StartPluginTest, ABadStartPluginIsLoggedByNameAndReasonWithoutABox) {
    const struct {
        const char* built;  // null: a text file
        bool crashedLastTime;
        QString reason;
    } cases[] = {
        {nullptr, false, u"файл не является библиотекой."_s},
        {MARVOLIN_NO_ENTRY_PLUGIN, false, u"в библиотеке нет функции marvolin_vis_plugin."_s},
        {MARVOLIN_ODD_VERSION_PLUGIN, false, u"модуль собран для версии интерфейса 2"_s},
        {MARVOLIN_SAMPLE_PLUGIN, true, u"программа завершилась аварийно, когда он загружался в прошлый раз."_s},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE tags each failure with the reason text of its case.
        SCOPED_TRACE(c.reason.toStdString());
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkpath(u"BBplugin"_s));
        const QString plugin = QDir(dir.path()).filePath(u"BBplugin/vis.so"_s);
        if (c.built)
            ASSERT_TRUE(QFile::copy(QString::fromUtf8(c.built), plugin));
        else
            writeBytes(plugin, "not a library");
        // The crashed-last-time case is staged by leaving an empty vis.so.loading file next to the
        // plug-in.
        if (c.crashedLastTime)
            writeBytes(plugin + u".loading"_s, {});
        ScriptedPrompt prompt;
        Application app(dir.path() + u'/', prompt);
        QSignalSpy balloons(&app.core(), &CoreModule::balloonShown);
        // Pending events are processed once before checking, so whatever the start posted is
        // delivered.
        QCoreApplication::processEvents();

        const QString told = u"Визуальный модуль \""_s + plugin + u"\" не загружен: "_s + c.reason;
        const QString errors = readUtf8(QDir(dir.path()).filePath(u"Errors.txt"_s));
        EXPECT_TRUE(errors.contains(u"Error (1) "_s + told)) << errors.toStdString();
        ASSERT_EQ(balloons.size(), 1);
        // Argument 1 of balloonShown carries the text. startsWith allows more text after the
        // reason.
        EXPECT_TRUE(balloons.first().at(1).toString().startsWith(told));
        EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.shown.join(u'|').toStdString();
        EXPECT_FALSE(app.visuals().SFX.loaded());
    }
}

}  // namespace
