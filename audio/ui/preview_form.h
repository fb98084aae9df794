#pragma once

#include <QDialog>

class ClickableLabel;
class PreviewPlayer;
class QLabel;
class QSlider;
class QToolButton;

// The pre-listen window `PreviewF` ("Прослушивание"): the file, play/pause, the position bar and text, the
// volume bar and the mute picture. It stays on top and is not modal; closing it lets the player go. GUI thread.
class PreviewForm : public QDialog {
    Q_OBJECT
public:
    explicit PreviewForm(PreviewPlayer& preview, QWidget* parent = nullptr);

    // The once-a-second refresh of the position bar and text.
    void tick();
    // 46 sound on, 49 muted.
    int muteIcon() const { return m_muteIcon; }

private:
    void showFile(const QString& path, const QString& name);
    void showMuteIcon(int icon);
    void sImage1Click();
    void sbWMPVolumeChange(int position);
    void tbPlayInPlayerUserChange(int position);

    PreviewPlayer& m_preview;
    QLabel* m_file = nullptr;
    QToolButton* m_pause = nullptr;
    QSlider* m_position = nullptr;
    QLabel* m_time = nullptr;
    QSlider* m_volume = nullptr;
    QToolButton* m_mute = nullptr;
    int m_muteIcon = 46;
};
