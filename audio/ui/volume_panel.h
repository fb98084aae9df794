#pragma once

#include <QWidget>

#include <array>

class ClickableLabel;
class LedBar;
class NetworkPlayerPanel;
class QComboBox;
class QLabel;
class QSlider;
class TBassSimpleFX;
class TBassSimpleUserStream;

// The main window's left panel `sPanel3`: the station player's volume with its mute picture, the level meters,
// the equalizer's ten bands and presets, the balance, and the stream-listening box.
class VolumePanel : public QWidget {
    Q_OBJECT
public:
    // The quiet channel of the stream server follows the music volume on the local output.
    VolumePanel(TBassSimpleFX& player, TBassSimpleUserStream* quiet, QWidget* parent = nullptr);

    // The picture the mute icon shows: 46 at 70 % or more, 47 at 40 or more, 48 above 0, 49 muted.
    static int volumeIconIndex(int volume);
    int volumeIcon() const { return m_volumeIcon; }
    // The stream-listening box `pNetworkPlayer`.
    NetworkPlayerPanel* networkPlayer() const { return m_networkPlayer; }

    // Clicks of the mute picture: mute, or give back the level from before muting.
    void imgVolumeClick();
    // The level meters `GLeft` and `GRight` fall to zero.
    void clearMeters();
    // The level meters show a level each, 0 to 100.
    void setMeters(int left, int right);

private:
    QWidget* buildEqualizer();
    QWidget* buildNetworkPlayer();
    void tbVolumeMusicChange(int position);
    void tbEQChange(QSlider* bar);
    void cbEqNamesChange(int preset);

    TBassSimpleFX& m_player;
    TBassSimpleUserStream* m_quiet;
    QSlider* m_volume = nullptr;
    QLabel* m_volumeLabel = nullptr;
    ClickableLabel* m_muteIcon = nullptr;
    int m_volumeIcon = 46;
    int m_volumeTag = 0;  // the level before muting
    std::array<QSlider*, 10> m_bands{};
    std::array<LedBar*, 2> m_meters{};
    NetworkPlayerPanel* m_networkPlayer = nullptr;
};
