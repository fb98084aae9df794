/*
 * Drives the volume panel's widgets by object name and checks their effect on a TBassSimpleFX
 * player and on a second user stream passed in as quiet. It covers the volume slider, the mute
 * toggle, the ten equalizer band sliders with their preset list, and the balance slider. The panel
 * is built last of the fixture members, after both streams it refers to.
 */
#include "audio/ui/volume_panel.h"

#include <QComboBox>
#include <QLabel>
#include <QSlider>

#include <gtest/gtest.h>

#include "audio/bass_simple_fx.h"
#include "audio/bass_simple_server.h"
#include "tests/audio/audio_fixture.h"

using namespace Qt::StringLiterals;

namespace {

class VolumePanelTest : public AudioFixture {
protected:
    QSlider* slider(const QString& name) { return panel.findChild<QSlider*>(name); }

    TBassSimpleFX player{library};
    TBassSimpleUserStream quiet{library};
    VolumePanel panel{player, &quiet};
};

TEST_F(VolumePanelTest, VolumeBarLabelAndMuteIcon) {
    const struct {
        int position;
        int icon;
    } cases[] = {{100, 46}, {70, 46}, {69, 47}, {40, 47}, {39, 48}, {1, 48}, {0, 49}};
    for (const auto& c : cases) {
        slider(u"tbVolumeMusic"_s)->setValue(c.position);
        EXPECT_EQ(player.Volume(), c.position);
        EXPECT_EQ(quiet.Volume(), c.position);
        EXPECT_EQ(panel.volumeIcon(), c.icon) << c.position;
        EXPECT_EQ(panel.findChild<QLabel*>(u"sLabel3"_s)->text(), QString::number(c.position) + u'%');
    }

    slider(u"tbVolumeMusic"_s)->setValue(55);
    panel.imgVolumeClick();
    EXPECT_EQ(player.Volume(), 0);
    EXPECT_EQ(panel.volumeIcon(), 49);
    panel.imgVolumeClick();
    EXPECT_EQ(player.Volume(), 55) << "the level from before muting comes back";
    EXPECT_EQ(slider(u"tbVolumeMusic"_s)->value(), 55);
}

TEST_F(VolumePanelTest, BandsPresetsAndBalanceReachTheEqualizer) {
    const int centres[] = {32, 64, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(slider(u"tbEQ"_s + QString::number(i + 1))->property("tag").toInt(), centres[i]);

    // A band slider at -15 gives a level of 15, because the slider value is the negated level.
    slider(u"tbEQ6"_s)->setValue(-15);  // pushed to the top
    EXPECT_EQ(player.Eqalizer().HzLevel(1000), 15);

    auto* presets = panel.findChild<QComboBox*>(u"cbEqNames"_s);
    ASSERT_EQ(presets->count(), 18);
    EXPECT_EQ(presets->currentText(), u"Default"_s);
    presets->setCurrentIndex(presets->findText(u"Techno"_s));
    const int techno[] = {-6, 1, 4, -1, -1, -2, 0, 0, 5, 5};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(player.Eqalizer().HzLevel(centres[i]), techno[i]) << centres[i];

    // The balance reaches the equalizer at ten times the slider value, so -10 gives -100.
    slider(u"tbBalance"_s)->setValue(-10);
    EXPECT_EQ(player.Eqalizer().Balance(), -100);
}

}  // namespace
