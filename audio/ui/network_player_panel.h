#pragma once

#include <QWidget>

#include "audio/media_player.h"

class QLabel;
class QSlider;
class QToolButton;

// `pNetworkPlayer`: listening to the station's own stream from the left panel. While the player buffers, the
// panel's caption shows how far and its four controls are hidden; once it no longer buffers they come back.
class NetworkPlayerPanel : public QWidget {
    Q_OBJECT
public:
    explicit NetworkPlayerPanel(QWidget* parent = nullptr);

    // The once-a-second part of the refresh.
    void showState(MediaPlayer::State state, int bufferingProgress);
    QString caption() const;

Q_SIGNALS:
    void playRequested();
    void stopRequested();
    void volumeChanged(int volume);

private:
    QLabel* m_caption = nullptr;
    QToolButton* m_play = nullptr;
    QToolButton* m_stop = nullptr;
    QLabel* m_volumeIcon = nullptr;
    QSlider* m_volume = nullptr;
};
