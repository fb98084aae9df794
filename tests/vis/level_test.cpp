// The level bar, the LED meters and the visual menu over a player that plays a known tone.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QTimer>

#include "audio/ui/volume_panel.h"
#include "services/ui/led_bar.h"
#include "tests/vis/vis_fixture.h"
#include "vis/channel_meters.h"

using namespace Qt::StringLiterals;

namespace {

// Lit segments of a meter as drawn: a segment counts when its middle shows its lit colour.
int litSegmentsDrawn(LedBar& bar) {
    // The meter is grabbed as rendered, so the count reflects the real paint and not the stored
    // value.
    const QImage image = bar.grab().toImage();
    int lit = 0;
    const double segment = static_cast<double>(image.width()) / LedBar::kSegments;
    // Each segment is probed 0.4 of its width from its left edge. For a 144-pixel bar with N
    // segments, segment i is read at x = (i + 0.4) * 144 / N, truncated.
    for (int i = 0; i < LedBar::kSegments; ++i)
        lit += image.pixelColor(static_cast<int>((i + 0.4) * segment), image.height() / 2) == LedBar::segmentColour(i);
    return lit;
}

class LevelTest : public VisFixture {};

TEST_F(LevelTest, LevelBarAndMetersFollowTheTone) {
    const struct {
        double amplitude;
        int meter;  // 0..100
        int bar;    // pixels of each bar on the 89-pixel strip: c = 42
    } cases[] = {{1.0, 100, 42}, {0.1, 10, 4}};
    QTimer timerChannels;
    ChannelMeters meters(visuals.tap, timerChannels);
    int shown[2] = {-1, -1};
    QObject::connect(&meters, &ChannelMeters::levels, [&](int l, int r) { shown[0] = l, shown[1] = r; });
    LedBar left(u"GLeft"_s, u"Левый канал"_s);
    left.resize(144, 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amplitude);
        playTone(c.amplitude);
        meters.start();
        // One tick right after start reads the tap once, so shown holds the levels of the tone
        // just rendered.
        meters.tick();
        // The encoder and decoder leave the tone within half a decibel (6 %) of its level.
        EXPECT_NEAR(shown[0], c.meter, 0.06 * c.meter + 1);
        EXPECT_NEAR(shown[1], c.meter, 0.06 * c.meter + 1);
        left.setValue(shown[0]);
        // The expected lit count is the reading's share of all segments, with a slack of 6 % of
        // the segments plus one.
        EXPECT_NEAR(litSegmentsDrawn(left), c.meter * LedBar::kSegments / 100.0, 0.06 * LedBar::kSegments + 1);

        visuals.ch.tick();
        const QImage frame = visuals.channelsScreen.frame();
        const int row = frame.height() / 2;
        // The 89-pixel strip is split into columns 0..43 for the left bar and 44..88 for the right
        // bar.
        EXPECT_NEAR(litInRow(frame.copy(0, 0, 44, frame.height()), row), c.bar, 0.06 * c.bar + 1) << "left bar";
        EXPECT_NEAR(litInRow(frame.copy(44, 0, 45, frame.height()), row), c.bar + 1, 0.06 * c.bar + 1)
            << "right bar, which keeps one column at zero";
        const QColor pen = fromBgr(0xD87093);
        // At both levels the bars stay anchored on the gap: the left one ends at x = 41, the right
        // one begins at x = 46, and x = 42..45 stay black.
        EXPECT_EQ(frame.pixelColor(41, row), pen) << "the left bar reaches the gap";
        EXPECT_EQ(frame.pixelColor(46, row), pen) << "the right bar starts after it";
        for (int x = 42; x < 46; ++x)
            EXPECT_EQ(frame.pixelColor(x, row), QColor(Qt::black)) << "the gap " << x;
    }

    player.Stop();
    // Once the player has stopped, a single tick drops both readings to zero and stops the meters'
    // own timer.
    meters.tick();
    EXPECT_EQ(shown[0], 0);
    EXPECT_EQ(shown[1], 0);
    EXPECT_FALSE(timerChannels.isActive()) << "the meters' timer stops with the player";
    visuals.ch.tick();
    EXPECT_EQ(litInRow(visuals.channelsScreen.frame(), 5), 0);
}

TEST_F(LevelTest, MetersTellAccessibilityToolsTheirLevel) {
    VolumePanel panel(player, nullptr);
    // setMeters feeds the two LED bars, which the panel names GLeft and GRight.
    panel.setMeters(37, 81);
    const struct {
        const char* name;
        const char* accessible;
        int value;
    } meters[] = {{"GLeft", "Левый канал", 37}, {"GRight", "Правый канал", 81}};
    for (const auto& m : meters) {
        auto* bar = panel.findChild<LedBar*>(QString::fromLatin1(m.name));
        ASSERT_TRUE(bar);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(bar);
        ASSERT_TRUE(face);
        EXPECT_EQ(face->text(QAccessible::Name), QString::fromUtf8(m.accessible));
        ASSERT_TRUE(face->valueInterface());
        EXPECT_EQ(face->valueInterface()->currentValue().toInt(), m.value);
        // The accessible range tops out at 100, matching the meters' 0..100 scale.
        EXPECT_EQ(face->valueInterface()->maximumValue().toInt(), 100);
    }
}

// Which of the five visuals of the panel have their timers running.
std::vector<bool> running(StationVisuals& v) {
    std::vector<bool> on;
    // Index i of the result is VisSwitch::Item i, which is why the expected vectors below are
    // positional.
    on.reserve(VisSwitch::ItemCount);
    for (int i = 0; i < VisSwitch::ItemCount; ++i)
        on.push_back(v.menu.visual(static_cast<VisSwitch::Item>(i)).drawing());
    return on;
}

TEST_F(LevelTest, TheMenuStartsOnlyTheChosenVisual) {
    using V = std::vector<bool>;
    VisSwitch& menu = visuals.menu;
    // The menu starts with Spectr ticked.
    EXPECT_EQ(menu.ticked(), VisSwitch::Spectr);
    menu.itemClicked(VisSwitch::Ocillo);
    EXPECT_EQ(menu.ticked(), VisSwitch::Ocillo);
    EXPECT_EQ(running(visuals), V(5, false)) << "while stopped only the tick moves";

    playTone(0.5);
    // Only a start of play starts the ticked visual (Ocillo, index 2) along with the channel bars.
    menu.playStarted();
    menu.trackSwitched();
    EXPECT_EQ(running(visuals), (V{false, false, true, false, false}));
    EXPECT_TRUE(visuals.ch.drawing());

    menu.itemClicked(VisSwitch::SPCT3d);
    EXPECT_EQ(running(visuals), (V{false, true, false, false, false}));
    // Clicking the ticked item a second time unticks it to kNone but does not stop it.
    menu.itemClicked(VisSwitch::SPCT3d);
    EXPECT_EQ(menu.ticked(), VisSwitch::kNone);
    EXPECT_EQ(running(visuals), (V{false, true, false, false, false})) << "unticking keeps it running";
    // With nothing ticked, a station stop leaves SPCT3d running and stops only the channel bars.
    menu.stationStopped();
    EXPECT_EQ(running(visuals), (V{false, true, false, false, false})) << "no ticked visual to stop";
    EXPECT_FALSE(visuals.ch.drawing());

    menu.itemClicked(VisSwitch::FX);
    EXPECT_EQ(running(visuals), (V{false, false, false, false, true}));
    // The plug-in host is started only by its menu item, never by a start of play.
    menu.stationStopped();
    menu.playStarted();
    EXPECT_EQ(running(visuals), V(5, false)) << "the plug-in starts only from its item";
}

}  // namespace
