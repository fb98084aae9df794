#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "audio/audio_result.h"
#include "audio/engine/channel.h"
#include "audio/player_status.h"

class AudioLibrary;

// The display title a live stream's metadata text gives: the quoted text of "StreamTitle='…';", or the address
// when that is shorter than 2 characters or there is no text. Empty when the text has no StreamTitle at all
// (the title does not change then).
std::optional<QString> streamTitle(const QString& metadata, const QString& address);

// Last level of the channel, each side 0..1.
struct TBassLevel {
    double left = 0;
    double right = 0;
};

// One playback channel of the engine: a local file, a module, a memory stream or a web address. It keeps the
// play state, volume, display title and level, and emits its events, always on the GUI thread: notices of the
// engine are brought there before any event runs, and notices of a channel that is no longer this player's are
// dropped. A stop always lets the channel go, and stream titles are read as UTF-8. Calls that can fail return
// their message; the player shows none itself. GUI thread.
class TBassSimple : public QObject {
    Q_OBJECT
public:
    explicit TBassSimple(AudioLibrary& library, QObject* parent = nullptr);
    ~TBassSimple() override;

    PlayerStatus Status() const;
    bool Loaded() const { return m_loaded; }
    // The engine's channel, 0 when none is loaded.
    engine::ChannelId Stream() const { return m_stream; }
    // The display title: "artist - title" of the ID3v1 tag, the file name, or a stream's title.
    const QString& title() const { return m_title; }
    // The level ChannelLevel measured last.
    const TBassLevel& Channel() const { return m_level; }

    AudioResult Play(const QString& filename);
    AudioResult Play(std::shared_ptr<const std::vector<uint8_t>> stream);
    AudioResult OpenFile(const QString& filename);
    AudioResult OpenStream(std::shared_ptr<const std::vector<uint8_t>> stream);
    // Pauses, or resumes a paused channel.
    AudioResult Pause();
    void Stop();
    void FreeStream();
    void Reset();

    quint8 Volume() const { return m_volume; }
    void setVolume(int volume);
    double SecondsPosition() const;
    void setSecondsPosition(double seconds);
    double SecondsLength() const;
    QString TimePosition() const;
    QString TimeLength() const;
    QString filename() const { return m_fileName; }
    bool Radio() const { return m_radio; }
    bool Memory() const { return m_memory; }

    int kbps() const;
    int kHz() const;
    int Channels() const;
    QString ChannelsText() const;
    void ChannelLevel(bool volumeCalc);

    AudioLibrary& library() const { return m_library; }

Q_SIGNALS:
    // The track reached its end; the player has already stopped and let the channel go.
    void OnEndPlay();
    // Play started or resumed the channel.
    void OnPlay();
    // A channel was made and its tags read.
    void OnReady();
    void OnTitleChange();
    // The channel plays now: the stream may carry it (after OnPlay).
    void OnServerPlay();
    // The channel pauses, ends or goes: the stream must leave it, and does so before it is freed.
    void OnServerStop();
    // A web address turned out not to play after Play had returned: the channel is gone, `failure` says why.
    void channelFailed(const AudioResult& failure);

protected:
    virtual AudioResult LoadChannel();
    void ReadTags();

private:
    // A channel that could not be made, at once or (a web address) later.
    AudioResult channelFailure(engine::ErrorCode error) const;
    void metadataStep();
    void onNotice(engine::ChannelId id, engine::Notice notice);

    AudioLibrary& m_library;
    quint8 m_volume = 100;
    bool m_loaded = false;
    bool m_played = false;
    bool m_paused = false;
    bool m_busy = false;  // a channel is being made
    bool m_memory = false;
    bool m_radio = false;
    bool m_module = false;
    std::shared_ptr<const std::vector<uint8_t>> m_memoryStream;
    QString m_fileName;
    engine::ChannelId m_stream = 0;
    TBassLevel m_level;
    QString m_title;
    // Engine notices reach the player through this relay, which the player cuts when it goes, so a notice that
    // arrives on the engine's thread never touches a player that no longer exists.
    struct NoticeRelay;
    std::shared_ptr<NoticeRelay> m_relay;
};
