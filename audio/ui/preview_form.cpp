/*
 * Shows the pre-listen window for PreviewPlayer. The player's opened signal fills in the file and
 * brings the window up. The owner's once-a-second tick copies position and length from the current
 * MediaPlayer into the bar and the time text. The operator's moves of the position bar, the volume
 * bar and the mute button go back to PreviewPlayer. m_muteIcon holds the mute state, 46 for sound
 * and 49 for muted, and decides both the picture and what the next click does.
 */
#include "audio/ui/preview_form.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include "audio/media_player.h"
#include "audio/preview_player.h"
#include "services/time_format.h"
#include "services/ui/named_widgets.h"

using namespace Qt::StringLiterals;

PreviewForm::PreviewForm(PreviewPlayer& preview, QWidget* parent) : QDialog(parent), m_preview(preview) {
    setObjectName(u"PreviewF"_s);
    setWindowTitle(u"Прослушивание"_s);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);

    m_file = named(u"sLabel1"_s, new QLabel);
    m_file->setTextFormat(Qt::PlainText);
    m_file->setMinimumWidth(360);
    m_pause = iconButton(u"sbPreviewPause"_s, u"Пауза / воспроизведение"_s, QStyle::SP_MediaPause, true);
    connect(m_pause, &QToolButton::clicked, &m_preview, &PreviewPlayer::togglePause);
    m_position = named(u"tbPlayInPlayer"_s, new QSlider(Qt::Horizontal));
    m_position->setAccessibleName(u"Позиция"_s);
    // The range stays empty until the first tick learns the file's length.
    m_position->setRange(0, 0);
    // Only the operator's own moves seek, and a drag only when it ends; the timer moves the bar silently.
    m_position->setTracking(false);
    connect(m_position, &QSlider::valueChanged, this, &PreviewForm::tbPlayInPlayerUserChange);
    m_time = named(u"lTime"_s, new QLabel(u"00:00 / 00:00"_s));
    m_volume = named(u"sbWMPVolume"_s, new QSlider(Qt::Horizontal));
    m_volume->setAccessibleName(u"Громкость"_s);
    m_volume->setRange(0, 100);
    m_volume->setValue(100);
    connect(m_volume, &QSlider::valueChanged, this, &PreviewForm::sbWMPVolumeChange);
    m_mute = iconButton(u"sImage1"_s, u"Выключить звук"_s, QStyle::SP_MediaVolume, true);
    connect(m_mute, &QToolButton::clicked, this, &PreviewForm::sImage1Click);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_file, 0, 0, 1, 4);
    layout->addWidget(m_pause, 1, 0);
    layout->addWidget(m_position, 1, 1, 1, 2);
    layout->addWidget(m_time, 1, 3);
    layout->addWidget(m_mute, 2, 0);
    layout->addWidget(m_volume, 2, 1);
    layout->setColumnStretch(2, 1);

    connect(&m_preview, &PreviewPlayer::opened, this, &PreviewForm::showFile);
    // Closed by its frame button or by Esc, the window lets the player go.
    connect(this, &QDialog::finished, &m_preview, &PreviewPlayer::ClosePreview);
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // The window is centred once on the primary screen's full geometry, after adjustSize has
        // fixed its size.
        move((area.width() - width()) / 2, (area.height() - height()) / 2);
    }
}

void PreviewForm::showFile(const QString& path, const QString& name) {
    m_file->setText(path);
    m_file->setToolTip(path);
    setWindowTitle(name);
    // A new player starts at the volume bar's level, so the picture shows sound again.
    showMuteIcon(m_volume->value() > 0 ? 46 : 49);
    // Because the dialog is not modal, show and raise bring a hidden or covered window up for each
    // new file.
    show();
    raise();
}

void PreviewForm::tick() {
    const MediaPlayer* player = m_preview.player();
    if (!player)
        return;
    // Positions are cut to whole seconds, so 83.9 s shows as 83.
    const auto position = static_cast<int>(player->currentPosition());
    {
        // Without the blocker, these changes would emit valueChanged, reach
        // tbPlayInPlayerUserChange and seek the player.
        const QSignalBlocker block(m_position);
        m_position->setMaximum(static_cast<int>(player->duration()));
        m_position->setValue(position);
    }
    m_time->setText(FormatSeconds(position) + u" / "_s + player->durationString());
}

void PreviewForm::tbPlayInPlayerUserChange(int position) {
    // The time text is updated at once instead of waiting for the next tick.
    m_preview.seek(position);
    if (const MediaPlayer* player = m_preview.player())
        m_time->setText(FormatSeconds(position) + u" / "_s + player->durationString());
}

void PreviewForm::sbWMPVolumeChange(int position) {
    m_preview.setVolume(position);
    // Dragging the bar to 0 shows the muted picture; any level above 0 shows sound.
    showMuteIcon(position <= 0 ? 49 : 46);
}

void PreviewForm::sImage1Click() {
    // The click flips the current state: from sound it mutes, and from muted it gives back the
    // volume bar's level held in PreviewPlayer.
    const bool mute = m_muteIcon == 46;
    m_preview.setMuted(mute);
    showMuteIcon(mute ? 49 : 46);
}

void PreviewForm::showMuteIcon(int icon) {
    m_muteIcon = icon;
    // Only two pictures are used, so any value other than 49 shows sound.
    m_mute->setIcon(style()->standardIcon(icon == 49 ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume));
    const QString hint = icon == 49 ? u"Включить звук"_s : u"Выключить звук"_s;
    m_mute->setToolTip(hint);
    m_mute->setAccessibleName(hint);
}
