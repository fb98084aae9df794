// The visual menu and the meters in the program: what the menu ticks, which visual draws, and how they follow
// the player and the station.
#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/core_module.h"
#include "app/main_form.h"
#include "app/skin.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/scripted_prompt.h"
#include "vis/ui/vis_panel.h"

using namespace Qt::StringLiterals;

namespace {

class VisualsWiringTest : public ::testing::Test {
protected:
    ~VisualsWiringTest() override { setSkin(false); }

    // Which of the five visuals of the panel have their timers running.
    std::vector<bool> running() const {
        std::vector<bool> on;
        on.reserve(VisSwitch::ItemCount);
        for (int i = 0; i < VisSwitch::ItemCount; ++i)
            on.push_back(app->visuals().menu.visual(static_cast<VisSwitch::Item>(i)).drawing());
        return on;
    }
    std::vector<bool> ticks() const {
        std::vector<bool> on;
        for (QAction* item : app->mainWindow().top().nowPlaying.visItems)
            on.push_back(item->isChecked());
        return on;
    }

    QTemporaryDir dir;
    ScriptedPrompt prompt;
    std::unique_ptr<Application> app = std::make_unique<Application>(dir.path() + u'/', prompt);
};

TEST_F(VisualsWiringTest, TheMenuAndThePlayerStartOnlyTheChosenVisual) {
    using V = std::vector<bool>;
    const NowPlayingControls& panel = app->mainWindow().top().nowPlaying;
    EXPECT_EQ(panel.spectrum->accessibleName(), u"Визуализация"_s);
    EXPECT_EQ(ticks(), (V{true, false, false, false, false})) << "every start begins with the spectrum";

    panel.visItems[VisSwitch::Ocillo]->trigger();
    EXPECT_EQ(ticks(), (V{false, false, true, false, false}));
    EXPECT_EQ(running(), V(5, false)) << "nothing plays: only the tick moves";

    const QString file = QDir(dir.path()).filePath(u"tone.mp3"_s);
    makeTone(file, {.seconds = 30});
    QTimer* meters = app->core().timerChannels();
    ASSERT_TRUE(app->player().Play(file).ok());
    ASSERT_TRUE(QTest::qWaitFor([&] { return meters->isActive(); }, 5000)) << "the meters start with playback";
    EXPECT_EQ(running(), (V{false, false, true, false, false}));

    panel.visItems[VisSwitch::Aimp]->trigger();
    EXPECT_EQ(running(), (V{false, false, false, true, false}));
    panel.visItems[VisSwitch::Aimp]->trigger();
    EXPECT_EQ(ticks(), V(5, false)) << "a click on the ticked item leaves none ticked";
    EXPECT_EQ(running(), (V{false, false, false, true, false}));

    panel.visItems[VisSwitch::Spectr]->trigger();
    app->options().setFlag(Opt::chNotifyStopStation, false);
    app->station().StopStation();
    EXPECT_EQ(running(), V(5, false)) << "the station's stop stops the ticked visual";
    EXPECT_FALSE(app->visuals().ch.drawing());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !meters->isActive(); }, 5000)) << "the meters stop by themselves";
}

}  // namespace
