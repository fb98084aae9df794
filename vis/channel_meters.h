#pragma once

#include <QObject>

class PlayerTap;
class QTimer;

// The LED meters' timer (`TimerChannels`): each tick reads the player's level, scaled by its volume, as 0 to 100
// per side; once the player holds no playing or paused file the timer stops and the meters fall to 0. GUI thread.
class ChannelMeters : public QObject {
    Q_OBJECT
public:
    ChannelMeters(PlayerTap& player, QTimer& timer, QObject* parent = nullptr);

    // Playback started or resumed.
    void start();
    void tick();
    // The window that shows the meters left the screen or came back: unseen, they are not read.
    void setSeen(bool seen);

Q_SIGNALS:
    void levels(int left, int right);

private:
    PlayerTap& m_player;
    QTimer& m_timer;
    bool m_seen = true;
};
