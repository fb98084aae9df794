/*
 * Builds the left panel and ties its controls to the station player. The music slider sets the
 * player's volume (and the quiet stream's, when one is given) and picks the mute picture. The mute
 * picture toggles between zero and the level kept in m_volumeTag. The ten equalizer bars and the
 * preset list drive the player's equalizer, and the balance bar drives its balance. The meters and
 * the stream-listening panel are only built here; their values come from outside.
 */
#include "audio/ui/volume_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

#include "audio/bass_simple_fx.h"
#include "audio/bass_simple_server.h"
#include "audio/ui/network_player_panel.h"
#include "services/ui/clickable_label.h"
#include "services/ui/led_bar.h"
#include "services/ui/named_widgets.h"

using namespace Qt::StringLiterals;

VolumePanel::VolumePanel(TBassSimpleFX& player, TBassSimpleUserStream* quiet, QWidget* parent)
    : QWidget(parent), m_player(player), m_quiet(quiet) {
    setObjectName(u"sPanel3"_s);
    setFixedWidth(161);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"ГРОМКОСТЬ"_s), 0, Qt::AlignHCenter);

    auto* volumeRow = new QHBoxLayout;
    m_muteIcon = named(u"imgVolume"_s, new ClickableLabel);
    m_muteIcon->setCursor(Qt::PointingHandCursor);
    m_muteIcon->setToolTip(u"Выключить или включить звук"_s);
    m_muteIcon->setAccessibleName(m_muteIcon->toolTip());
    connect(m_muteIcon, &ClickableLabel::clicked, this, &VolumePanel::imgVolumeClick);
    volumeRow->addWidget(m_muteIcon);
    m_volume = named(u"tbVolumeMusic"_s, new QSlider(Qt::Horizontal));
    m_volume->setRange(0, 100);
    m_volume->setValue(100);
    connect(m_volume, &QSlider::valueChanged, this, &VolumePanel::tbVolumeMusicChange);
    volumeRow->addWidget(m_volume, 1);
    m_volumeLabel = named(u"sLabel3"_s, new QLabel(u"100%"_s));
    volumeRow->addWidget(m_volumeLabel);
    layout->addLayout(volumeRow);

    auto* meters = new QVBoxLayout;
    meters->setSpacing(1);
    m_meters = {new LedBar(u"GLeft"_s, u"Левый канал"_s), new LedBar(u"GRight"_s, u"Правый канал"_s)};
    for (LedBar* meter : m_meters)
        meters->addWidget(meter);
    layout->addLayout(meters);

    layout->addWidget(buildEqualizer());
    layout->addStretch();
    layout->addWidget(buildNetworkPlayer());

    // The slider's starting value was set before its connect, so this call pushes 100 to the
    // player and the quiet stream and fills in the label and the picture.
    tbVolumeMusicChange(m_volume->value());
}

QWidget* VolumePanel::buildEqualizer() {
    auto* eq = named(u"sPanel7"_s, new QWidget);
    auto* layout = new QVBoxLayout(eq);
    layout->setContentsMargins(0, 0, 0, 0);

    // This is called before the bars are made, because each bar reads its frequency from the
    // equalizer.
    m_player.Eqalizer().AutoLoad();
    auto* presets = named(u"cbEqNames"_s, new QComboBox);
    for (const char* name : EqPresetNames)
        presets->addItem(QString::fromLatin1(name));
    presets->setCurrentIndex(0);
    connect(presets, &QComboBox::currentIndexChanged, this, &VolumePanel::cbEqNamesChange);
    layout->addWidget(presets);

    auto* bands = new QHBoxLayout;
    bands->setSpacing(0);
    for (int i = 0; i < 10; ++i) {
        auto* bar = named(u"tbEQ"_s + QString::number(i + 1), new QSlider(Qt::Vertical));
        bar->setRange(-15, 15);
        // As on the designed window, the top of a bar is its lowest position; up raises the band.
        bar->setInvertedAppearance(true);
        bar->setMinimumHeight(70);
        // The band's frequency rides on the bar as "tag", and tbEQChange hands it to setHzLevel.
        bar->setProperty("tag", m_player.Eqalizer().ReadHz(i));
        bar->setToolTip(QString::number(m_player.Eqalizer().ReadHz(i)) + u" Гц"_s);
        connect(bar, &QSlider::valueChanged, this, [this, bar] { tbEQChange(bar); });
        m_bands[static_cast<size_t>(i)] = bar;
        bands->addWidget(bar);
    }
    layout->addLayout(bands);

    // Only shows whether channels are made in floating point.
    auto* floatDsp = named(u"chFloat32"_s, new QCheckBox(u"32 bit обработка"_s), false);
    floatDsp->setChecked(m_player.FloatDSP());
    layout->addWidget(floatDsp);

    auto* balance = named(u"tbBalance"_s, new QSlider(Qt::Horizontal));
    balance->setRange(-10, 10);
    connect(balance, &QSlider::valueChanged, this,
            [this](int position) { m_player.Eqalizer().setBalance(position * 10); });
    layout->addWidget(balance);
    return eq;
}

QWidget* VolumePanel::buildNetworkPlayer() {
    auto* box = new QGroupBox(u"Прослушивание радио"_s);
    auto* layout = new QVBoxLayout(box);
    m_networkPlayer = new NetworkPlayerPanel;
    layout->addWidget(m_networkPlayer);
    return box;
}

int VolumePanel::volumeIconIndex(int volume) {
    // For example, 75 gives 46, 50 gives 47, 10 gives 48, and 0 or any negative level gives 49.
    if (volume >= 70)
        return 46;
    if (volume >= 40)
        return 47;
    return volume > 0 ? 48 : 49;
}

void VolumePanel::tbVolumeMusicChange(int position) {
    m_player.setVolume(position);
    if (m_quiet)
        m_quiet->setVolume(position);
    m_volumeLabel->setText(QString::number(position) + u'%');
    // The picture follows the level read back from the player, not the slider position.
    m_volumeIcon = volumeIconIndex(m_player.Volume());
    m_muteIcon->setPixmap(style()
                              ->standardIcon(m_volumeIcon == 49 ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume)
                              .pixmap(16, 16));
}

void VolumePanel::imgVolumeClick() {
    // Unmuting moves the slider back to the kept level; the slider's valueChanged then sets the
    // player, the label and the picture again.
    if (m_volumeIcon == 49) {
        m_volume->setValue(m_volumeTag);
        m_player.setVolume(m_volumeTag);
        return;
    }
    // Muting marks the picture first and keeps the slider level before zeroing the slider, so the
    // change handler sees 0 and keeps the muted picture.
    m_volumeIcon = 49;
    m_player.setVolume(0);
    m_volumeTag = m_volume->value();
    m_volume->setValue(0);
}

void VolumePanel::tbEQChange(QSlider* bar) {
    // The bar value is negated back here: a preset level of +6 is set on the bar as -6 and reaches
    // the equalizer as +6.
    m_player.Eqalizer().setHzLevel(bar->property("tag").toInt(), -bar->value());
}

void VolumePanel::cbEqNamesChange(int preset) {
    // This rejects -1, which QComboBox reports when no item is current, and any index past the
    // preset table.
    if (preset < 0 || preset >= static_cast<int>(EqPresetLevels.size()))
        return;
    for (size_t i = 0; i < m_bands.size(); ++i)
        m_bands[i]->setValue(-EqPresetLevels[static_cast<size_t>(preset)][i]);
}

void VolumePanel::clearMeters() {
    setMeters(0, 0);
}

void VolumePanel::setMeters(int left, int right) {
    m_meters[0]->setValue(left);
    m_meters[1]->setValue(right);
}
