/*
 * Keeps at most one MediaPlayer for private listening. PreviewFile checks the file, closes the
 * previous player, builds a new one on the shared listening output with the remembered volume, and
 * announces it. The other methods forward to the current player and do nothing when there is none.
 */
#include "audio/preview_player.h"

#include <QFileInfo>

#include "audio/media_player.h"

PreviewPlayer::PreviewPlayer(ListenOutput& output, QObject* parent) : QObject(parent), m_output(output) {}

PreviewPlayer::~PreviewPlayer() = default;

void PreviewPlayer::PreviewFile(const QString& path, float gain) {
    // A missing file returns before ClosePreview, so whatever was playing keeps playing.
    if (!QFileInfo(path).isFile()) {
        Q_EMIT missingFile(path);
        return;
    }
    ClosePreview();
    m_player = std::make_unique<MediaPlayer>(m_output);
    // The volume is set before the address, because setting the address starts playback as soon as
    // sound is decoded.
    m_player->setVolume(m_volume);
    m_player->setGain(gain);
    m_player->setURL(path);
    Q_EMIT opened(path, m_player->name());
}

void PreviewPlayer::ClosePreview() {
    if (!m_player)
        return;
    m_player->close();
    m_player.reset();
}

void PreviewPlayer::togglePause() {
    if (!m_player)
        return;
    if (m_player->playState() == MediaPlayer::State::Playing)
        m_player->pause();
    else
        m_player->play();
}

void PreviewPlayer::seek(int seconds) {
    if (m_player)
        m_player->setCurrentPosition(seconds);
}

void PreviewPlayer::setVolume(int volume) {
    m_volume = volume;
    if (m_player)
        m_player->setVolume(volume);
}

void PreviewPlayer::setMuted(bool muted) {
    if (m_player)
        m_player->setVolume(muted ? 0 : m_volume);
}
