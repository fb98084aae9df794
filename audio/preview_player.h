#pragma once

#include <QObject>
#include <QString>

#include <memory>

class ListenOutput;
class MediaPlayer;

// Private listening to one library or on-air file: each file gets a player of its own on the listening output,
// which replaces the one before at once. A file that is not there opens nothing; whoever listens to missingFile
// asks about its library row. GUI thread.
class PreviewPlayer : public QObject {
    Q_OBJECT
public:
    explicit PreviewPlayer(ListenOutput& output, QObject* parent = nullptr);
    ~PreviewPlayer() override;

    // `gain`: the track's loudness gain, as the air would play it.
    void PreviewFile(const QString& path, float gain = 1.0f);
    // Stops and lets go of the player, if there is one.
    void ClosePreview();
    // The current player, or nullptr.
    MediaPlayer* player() const { return m_player.get(); }

    // Playing pauses; anything else plays.
    void togglePause();
    void seek(int seconds);
    // The volume bar's level, which every new player starts with; muting leaves it as it is.
    void setVolume(int volume);
    void setMuted(bool muted);

Q_SIGNALS:
    void missingFile(const QString& path);
    // A file plays: the window shows it.
    void opened(const QString& path, const QString& name);

private:
    ListenOutput& m_output;
    std::unique_ptr<MediaPlayer> m_player;
    int m_volume = 100;
};
