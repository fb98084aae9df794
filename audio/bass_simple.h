#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "audio/engine/channel.h"
#include "audio/player_status.h"

class AudioLibrary;
class Prompt;

// The display title a live stream's metadata text gives: the quoted text of "StreamTitle='…';", or the address
// when that is shorter than 2 characters or there is no text. Empty when the text has no StreamTitle at all
// (the title does not change then).
std::optional<QString> streamTitle(const QString& metadata, const QString& address);

// The 128-byte ID3v1 block of a source, as stored.
struct TAG_ID3 {
    QByteArray id;       // "TAG", or "non" when the source has none
    QByteArray title;    // 30 bytes
    QByteArray artist;   // 30
    QByteArray album;    // 30
    QByteArray year;     // 4
    QByteArray comment;  // 30
    quint8 genre = 0;
};

// Last level of the channel, each side 0..1.
struct TBassLevel {
    double left = 0;
    double right = 0;
};

// One playback channel of the engine: a local file, a module, a memory stream or a web address. It keeps the
// play state, volume, display title and level, and raises its events, always on the GUI thread: notices of the
// engine are brought there before any event runs, and notices of a channel that is no longer this player's are
// dropped. Messages go through the prompt. GUI thread.
class TBassSimple : public QObject {
    Q_OBJECT
public:
    using Event = std::function<void(TBassSimple* sender)>;

    TBassSimple(AudioLibrary& library, Prompt& prompt, QObject* parent = nullptr);
    ~TBassSimple() override;

    quint8 Rvolume = 100;
    bool Loaded = false;
    bool bassMemory = false;
    std::shared_ptr<const std::vector<uint8_t>> MemoryPointer;
    bool Played = false;
    bool Paused = false;
    bool Busy = false;
    bool bassRadio = false;
    QString Rfilename;
    double ProcessPosition = -1;
    PlayerStatus ProcessState = PlayerStatus::NoChannel;
    bool RadioTitleUnicode = true;
    bool FreeOnStop = true;
    engine::ChannelId Stream = 0;
    Event OnEndPlay, OnStop, OnPlay, OnFree, OnReady, OnChangePosition, OnTitleChange, OnServerPlay, OnServerStop;
    // When set, failures go here instead of a message box (the station on air must not wait for a click).
    std::function<void(const QString& caption, const QString& text)> OnError;
    TBassLevel Channel;
    TAG_ID3 IDv1Tag;
    QString title;

    PlayerStatus Status() const;

    void Play(const QString& filename);
    void Play(std::shared_ptr<const std::vector<uint8_t>> stream);
    void OpenFile(const QString& filename);
    void OpenStream(std::shared_ptr<const std::vector<uint8_t>> stream);
    void Pause();
    void Stop();
    void FreeStream();
    void Reset();

    quint8 Volume() const { return Rvolume; }
    void setVolume(int volume);
    double SecondsPosition() const;
    void setSecondsPosition(double seconds);
    double SecondsLength() const;
    qint64 SecondsToBytes(double seconds) const;
    QString TimePosition() const;
    QString TimeLength() const;
    QString filename() const { return Rfilename; }
    bool Radio() const { return bassRadio; }
    bool Memory() const { return bassMemory; }

    int kbps() const;
    int kHz() const;
    int Channels() const;
    QString ChannelsText() const;
    void ChannelLevel(bool volumeCalc);

    void ProcessPause();
    void ProcessContinue();

    AudioLibrary& library() const { return m_library; }

protected:
    virtual void LoadChannel();
    void ReadTags();

private:
    void message(const QString& caption, const QString& text);
    void raise(const Event& event) {
        if (event)
            event(this);
    }
    void metadataStep();
    void onNotice(engine::ChannelId id, engine::Notice notice);
    bool isModuleChannel() const { return m_module; }

    AudioLibrary& m_library;
    Prompt& m_prompt;
    bool m_module = false;
    // Engine notices reach the player through this relay, which the player cuts when it goes, so a notice that
    // arrives on the engine's thread never touches a player that no longer exists.
    struct NoticeRelay;
    std::shared_ptr<NoticeRelay> m_relay;
};
