/*
 * Builds the stream-listening panel: a hidden caption above a row holding play, stop, the volume
 * picture and the volume slider. Clicks and slider moves are only re-emitted as signals for the
 * owner to act on. showState, called by the owner, switches between two looks. While the player
 * buffers, the row is hidden and the caption shows the per cent; otherwise the row shows and the
 * caption is blank and hidden.
 */
#include "audio/ui/network_player_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "services/ui/named_widgets.h"

using namespace Qt::StringLiterals;

NetworkPlayerPanel::NetworkPlayerPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(u"pNetworkPlayer"_s);
    m_caption = new QLabel;
    m_caption->setAlignment(Qt::AlignCenter);
    m_play = iconButton(u"sbNetworkPlay"_s, u"Слушать радио"_s, QStyle::SP_MediaPlay, true);
    connect(m_play, &QToolButton::clicked, this, &NetworkPlayerPanel::playRequested);
    m_stop = iconButton(u"sbNetworkStop"_s, u"Остановить"_s, QStyle::SP_MediaStop, true);
    connect(m_stop, &QToolButton::clicked, this, &NetworkPlayerPanel::stopRequested);
    m_volumeIcon = named(u"iVolume"_s, new QLabel);
    m_volumeIcon->setPixmap(style()->standardIcon(QStyle::SP_MediaVolume).pixmap(16, 16));
    m_volume = named(u"tbVolumeNetworkWMP"_s, new QSlider(Qt::Horizontal));
    m_volume->setAccessibleName(u"Громкость радио"_s);
    m_volume->setRange(0, 100);
    // The value is set before the connect, so the starting level of 100 emits no volumeChanged.
    m_volume->setValue(100);
    connect(m_volume, &QSlider::valueChanged, this, &NetworkPlayerPanel::volumeChanged);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_play);
    row->addWidget(m_stop);
    row->addWidget(m_volumeIcon);
    row->addWidget(m_volume, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_caption);
    layout->addLayout(row);
    // The caption stays hidden until a showState call reports buffering.
    m_caption->hide();
}

QString NetworkPlayerPanel::caption() const {
    return m_caption->text();
}

void NetworkPlayerPanel::showState(MediaPlayer::State state, int bufferingProgress) {
    // Whatever ends the buffering (playing, a stream that failed or was stopped) gives the controls back, so
    // the operator can always start again.
    const bool buffering = state == MediaPlayer::State::Buffering;
    for (QWidget* control : std::initializer_list<QWidget*>{m_stop, m_play, m_volume, m_volumeIcon})
        control->setVisible(!buffering);
    // The leading line break pushes the text down a line; for example, a progress of 45 reads
    // "Буферизация 45%" on the second line.
    m_caption->setText(buffering ? u"\nБуферизация "_s + QString::number(bufferingProgress) + u'%' : QString());
    m_caption->setVisible(buffering);
}
