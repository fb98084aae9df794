/*
 * Plays one engine channel at a time from a file, module, memory buffer or web address, keeping
 * the player's flags, title and volume in step with it. Play and Pause reach LoadChannel through
 * OpenFile or OpenStream. LoadChannel frees the old channel, opens the new one and reads its
 * title, and Stop always frees it again. Engine notices arrive on the engine's thread through the
 * shared relay, are posted to the GUI thread and handled in onNotice.
 */
#include "audio/bass_simple.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <mutex>

#include "audio/audio_library.h"
#include "audio/engine/engine.h"
#include "services/eight_bit_text.h"
#include "services/gui_post.h"
#include "services/time_format.h"

using namespace Qt::StringLiterals;

namespace {

// Extensions are matched with their leading dot, such as ".xm", as text inside these lists; the
// plug-in list is appended to the stream list.
const auto kModuleExtensions = u"*.mo3;*.xm;*.mod;*.s3m;*.it;*.mtm;*.umx"_s;
const auto kStreamExtensions = u"*.mp3;*.mp2;*.mp1;*.ogg;*.wav;*.aiff"_s;

// The source's line of a failure: the file or address, nothing for a memory stream.
QString sourceLine(bool memory, const QString& name) {
    return memory ? QString() : name + u"\r\n"_s;
}

}  // namespace

struct TBassSimple::NoticeRelay {
    std::mutex mutex;
    TBassSimple* player = nullptr;
};

TBassSimple::TBassSimple(AudioLibrary& library, QObject* parent)
    : QObject(parent), m_library(library), m_relay(std::make_shared<NoticeRelay>()) {
    // The relay points back at this player until the destructor cuts it.
    m_relay->player = this;
    m_library.InitAudioLibrary();
    Reset();
}

TBassSimple::~TBassSimple() {
    {
        // The link is cut under the relay's lock, so an engine callback that already holds the
        // lock finishes its post first and every later one finds null.
        std::lock_guard lock(m_relay->mutex);
        m_relay->player = nullptr;
    }
    Reset();
}

PlayerStatus TBassSimple::Status() const {
    return playerStatus(m_loaded, m_paused, m_played);
}

AudioResult TBassSimple::Play(const QString& filename) {
    if (AudioResult opened = OpenFile(filename); !opened.ok())
        return opened;
    if (!m_loaded)
        return {};
    engine::ErrorCode error = engine::ErrorCode::Ok;
    if (!m_library.engine().play(m_stream, !m_paused, &error))
        return AudioResult::failure(u"Ошибка воспроизведения"_s, u"Не удалось запустить воспроизведение\r\n"_s +
                                                                     sourceLine(m_memory, m_fileName) +
                                                                     describeAudioError(error));
    m_paused = false;
    m_played = true;
    Q_EMIT OnPlay();
    Q_EMIT OnServerPlay();
    return {};
}

AudioResult TBassSimple::Play(std::shared_ptr<const std::vector<uint8_t>> stream) {
    if (AudioResult opened = OpenStream(std::move(stream)); !opened.ok())
        return opened;
    // The empty name keeps m_memory set, so OpenFile leaves the just-opened buffer alone.
    return Play(QString());
}

AudioResult TBassSimple::OpenFile(const QString& filename) {
    // An empty name means the current source: it keeps the memory flag and, for a file, the stored
    // name.
    if (!filename.isEmpty())
        m_memory = false;
    if (m_memory)
        return {};
    // A new name, or the same name after the channel was freed, reloads; the same name while
    // loaded plays on without reopening.
    if (filename.size() >= 3) {
        if (!m_loaded || filename != m_fileName) {
            m_fileName = filename;
            return LoadChannel();
        }
    } else if (!m_loaded && m_fileName.size() > 3) {
        return LoadChannel();
    }
    return {};
}

AudioResult TBassSimple::OpenStream(std::shared_ptr<const std::vector<uint8_t>> stream) {
    m_memoryStream = std::move(stream);
    m_memory = true;
    return LoadChannel();
}

AudioResult TBassSimple::Pause() {
    if (!m_loaded)
        return {};
    if (m_paused)
        return Play(QString());
    Q_EMIT OnServerStop();
    m_library.engine().pause(m_stream);
    m_paused = true;
    m_played = false;
    return {};
}

void TBassSimple::Stop() {
    if (!m_loaded)
        return;
    m_radio = false;
    m_library.engine().stop(m_stream);
    setSecondsPosition(0);
    m_paused = false;
    m_played = false;
    // A stop always frees the channel, so the next Play must reopen it.
    FreeStream();
}

void TBassSimple::FreeStream() {
    // While LoadChannel is making a channel nothing is freed; LoadChannel frees the old channel
    // itself before setting m_busy.
    if (m_busy)
        return;
    Q_EMIT OnServerStop();
    m_loaded = false;
    if (m_stream != 0) {
        m_played = false;
        m_paused = false;
        const engine::ChannelId stream = m_stream;
        // m_stream is cleared before the engine frees the channel, so the Free notice that follows
        // finds a different id in onNotice and is ignored.
        m_stream = 0;
        m_library.engine().free(stream);
    }
}

void TBassSimple::Reset() {
    m_loaded = false;
    m_played = false;
    m_paused = false;
    m_fileName.clear();
    FreeStream();
}

void TBassSimple::setVolume(int volume) {
    m_volume = static_cast<quint8>(std::clamp(volume, 0, 100));
    if (m_loaded)
        m_library.engine().setVolume(m_stream, m_volume / 100.0f);
}

double TBassSimple::SecondsPosition() const {
    // Engine positions are frames at engine::kSampleRate, so seconds are frames divided by that
    // rate.
    return m_stream ? static_cast<double>(m_library.engine().positionFrames(m_stream)) / engine::kSampleRate : 0;
}

void TBassSimple::setSecondsPosition(double seconds) {
    if (m_loaded)
        m_library.engine().seekFrames(m_stream, llround(seconds * engine::kSampleRate));
}

double TBassSimple::SecondsLength() const {
    if (!m_stream)
        return 0;
    const int64_t frames = m_library.engine().lengthFrames(m_stream);
    return frames > 0 ? static_cast<double>(frames) / engine::kSampleRate : 0;
}

QString TBassSimple::TimePosition() const {
    return FormatPlayTime(SecondsPosition());
}

QString TBassSimple::TimeLength() const {
    return FormatPlayTime(SecondsLength());
}

int TBassSimple::kbps() const {
    if (!m_stream || m_module)
        return 0;
    // The frames' own rate: a large tag must not make a 128 kbit/s file read as 129.
    const engine::SourceInfo info = m_library.engine().info(m_stream);
    if (info.bitRate > 0)
        return static_cast<int>(std::lround(static_cast<double>(info.bitRate) / 1000));
    // Without a frame rate, the bit rate is bytes over length: 4,000,000 bytes over 250 s gives
    // 4,000,000 / 31,250 = 128 kbit/s, since 125 bytes a second is 1 kbit/s.
    const double length = SecondsLength();
    if (length <= 0 || info.fileSize <= 0)
        return 0;
    return static_cast<int>(std::lround(static_cast<double>(info.fileSize) / (length * 125)));
}

int TBassSimple::kHz() const {
    return m_stream ? m_library.engine().info(m_stream).sampleRate : 0;
}

int TBassSimple::Channels() const {
    return Status() != PlayerStatus::NoChannel ? m_library.engine().info(m_stream).channels : 0;
}

QString TBassSimple::ChannelsText() const {
    return Channels() == 1 ? u"mono"_s : u"stereo"_s;
}

void TBassSimple::ChannelLevel(bool volumeCalc) {
    m_level = {};
    // Levels stay 0 unless the channel has been played and not paused or stopped since.
    if (!m_played)
        return;
    const uint32_t level = m_library.engine().level(m_stream);
    const double f = volumeCalc ? m_volume / 100.0 : 1.0;
    // The engine packs left in the low 16 bits and right in the high 16. A value of 16384 at
    // volume 50 with volumeCalc gives 16384 × 0.5 / 32768 = 0.25.
    m_level.left = (level & 0xFFFF) * f / 32768;
    m_level.right = (level >> 16) * f / 32768;
}

AudioResult TBassSimple::LoadChannel() {
    if (m_busy)
        return {};
    FreeStream();
    m_busy = true;
    m_loaded = false;
    m_radio = false;
    m_module = false;

    // The callback holds the relay weakly and posts to the GUI thread under the relay's lock, so
    // it never calls into the player on the engine's thread.
    std::weak_ptr<NoticeRelay> relay = m_relay;
    auto notices = [relay](engine::ChannelId id, engine::Notice notice) {
        const auto alive = relay.lock();
        if (!alive)
            return;
        std::lock_guard lock(alive->mutex);
        if (TBassSimple* player = alive->player)
            postToGui(player, [player, id, notice] { player->onNotice(id, notice); });
    };
    engine::ErrorCode error = engine::ErrorCode::Ok;
    engine::Engine& audio = m_library.engine();
    engine::ChannelId handle = 0;
    if (m_memory) {
        handle = audio.openMemory(m_memoryStream, notices, &error);
    } else if (m_fileName.size() < 4) {
        m_busy = false;
        return {};
    } else if (m_fileName.left(4).toLower() == u"http"_s) {
        m_title = u"Loading ..."_s;
        m_radio = true;
        Q_EMIT OnTitleChange();
        // Opened on the engine's side: a server that never answers costs the caller nothing.
        handle = audio.openUrl(m_fileName.toStdString(), notices);
        // m_stream is set before metadataStep because metadataStep reads the metadata from it; a
        // failure to connect arrives later as a Failed notice.
        m_stream = handle;
        metadataStep();
    } else {
        // A local file must exist and carry an extension from the module, stream or plug-in lists,
        // or the load fails with a message before the engine is asked.
        if (!QFileInfo(m_fileName).isFile()) {
            m_busy = false;
            return AudioResult::failure(u"Ошибка"_s, u"Файл не найден\r\n"_s + m_fileName);
        }
        const QString suffix = QFileInfo(m_fileName).suffix().toLower();
        const QString extension = suffix.isEmpty() ? QString() : u'.' + suffix;
        const bool module = !extension.isEmpty() && kModuleExtensions.contains(extension);
        const bool stream =
            !extension.isEmpty() && (kStreamExtensions + m_library.PluginExtensions()).contains(extension);
        if (!module && !stream) {
            m_busy = false;
            return AudioResult::failure(u"Ошибка"_s, u"Неизвестный формат файла\r\n"_s + m_fileName);
        }
        m_module = module;
        handle = audio.openFile(QFile::encodeName(m_fileName).toStdString(), notices, &error);
    }
    if (handle == 0) {
        m_stream = 0;
        m_busy = false;
        return channelFailure(error);
    }
    m_stream = handle;
    m_busy = false;
    m_loaded = true;
    // setVolume only reaches the engine once m_loaded is true, so the stored volume now carries
    // over to the new channel.
    setVolume(m_volume);
    if (!m_memory)
        ReadTags();
    Q_EMIT OnReady();
    if (!m_memory)
        Q_EMIT OnTitleChange();
    return {};
}

AudioResult TBassSimple::channelFailure(engine::ErrorCode error) const {
    return AudioResult::failure(u"Ошибка загрузки"_s, u"Не удалось создать поток\r\n"_s +
                                                          sourceLine(m_memory, m_fileName) + describeAudioError(error));
}

void TBassSimple::ReadTags() {
    if (m_radio)
        return;
    QByteArray block;
    QFile file(m_fileName);
    // Reads the last 128 bytes; a file shorter than that, or without "TAG" at their start, is
    // titled by its file name.
    if (file.open(QIODevice::ReadOnly) && file.size() >= 128 && file.seek(file.size() - 128))
        block = file.read(128);
    const QString name = QFileInfo(m_fileName).fileName();
    if (block.size() != 128 || !block.startsWith("TAG")) {
        m_title = name;
        return;
    }
    // The ID3v1 block: "TAG", then title and artist of 30 bytes each.
    auto text = [](const QByteArray& field) {
        const qsizetype nul = field.indexOf('\0');
        return decodeEightBitText(nul >= 0 ? field.left(nul) : field).trimmed();
    };
    const QString artist = text(block.mid(33, 30));
    const QString song = text(block.mid(3, 30));
    // Both artist and title need at least 2 characters: artist "AB" and title "Song" give "AB -
    // Song", while a one-letter title gives the file name.
    m_title = artist.size() >= 2 && song.size() >= 2 ? artist + u" - "_s + song : name;
}

std::optional<QString> streamTitle(const QString& metadata, const QString& address) {
    if (metadata.isEmpty())
        return address;
    const qsizetype p = metadata.indexOf(u"StreamTitle="_s);
    if (p < 0)
        return std::nullopt;
    // From after "StreamTitle='" to before the quote that precedes the first ";".
    const qsizetype length = metadata.indexOf(u';') - 14;
    const QString quoted = length > 0 ? metadata.mid(p + 13, length) : QString();
    return quoted.trimmed().size() < 2 ? address : quoted;
}

void TBassSimple::metadataStep() {
    // The title falls back to the address, but it is announced only when the metadata yields a
    // title.
    m_title = m_fileName;
    const std::string raw = m_stream ? m_library.engine().metadata(m_stream) : std::string();
    const auto newTitle = streamTitle(QString::fromStdString(raw), m_fileName);
    if (!newTitle)
        return;
    m_title = *newTitle;
    Q_EMIT OnTitleChange();
}

void TBassSimple::onNotice(engine::ChannelId id, engine::Notice notice) {
    if (notice == engine::Notice::Free) {
        // A channel this player let go of earlier has gone too; only the current one changes the state.
        if (id == m_stream) {
            Q_EMIT OnServerStop();
            m_loaded = false;
            m_stream = 0;
        }
        return;
    }
    // Every other notice is acted on only for the current channel.
    if (id != m_stream)
        return;
    switch (notice) {
        case engine::Notice::End:
            Q_EMIT OnServerStop();
            Stop();
            Q_EMIT OnEndPlay();
            break;
        case engine::Notice::Seek:
            setVolume(m_volume);
            break;
        case engine::Notice::Meta:
            metadataStep();
            break;
        case engine::Notice::Failed: {
            // A web address that could not be opened fails as late as it is known; the channel is let go of.
            const AudioResult failure = channelFailure(m_library.engine().failure(id));
            FreeStream();
            Q_EMIT channelFailed(failure);
            break;
        }
        case engine::Notice::Free:
            break;
    }
}
