#include "audio/bass_simple.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <mutex>

#include "audio/audio_library.h"
#include "audio/engine/engine.h"
#include "services/eight_bit_text.h"
#include "services/gui_post.h"
#include "services/prompt.h"

using namespace Qt::StringLiterals;

namespace {

const auto kModuleExtensions = u"*.mo3;*.xm;*.mod;*.s3m;*.it;*.mtm;*.umx"_s;
const auto kStreamExtensions = u"*.mp3;*.mp2;*.mp1;*.ogg;*.wav;*.aiff"_s;
constexpr double kBytesPerSecond = engine::kSampleRate * 4.0;  // 16-bit stereo

}  // namespace

struct TBassSimple::NoticeRelay {
    std::mutex mutex;
    TBassSimple* player = nullptr;
};

TBassSimple::TBassSimple(AudioLibrary& library, Prompt& prompt, QObject* parent)
    : QObject(parent), m_library(library), m_prompt(prompt), m_relay(std::make_shared<NoticeRelay>()) {
    m_relay->player = this;
    m_library.InitAudioLibrary();
    Reset();
}

TBassSimple::~TBassSimple() {
    {
        std::lock_guard lock(m_relay->mutex);
        m_relay->player = nullptr;
    }
    Reset();
}

PlayerStatus TBassSimple::Status() const {
    return playerStatus(Loaded, Paused, Played);
}

void TBassSimple::message(const QString& caption, const QString& text) {
    if (OnError)
        OnError(caption, text);
    else
        m_prompt.message(caption, text, Prompt::Icon::Warning);
}

void TBassSimple::Play(const QString& filename) {
    OpenFile(filename);
    if (!Loaded)
        return;
    engine::ErrorCode error = engine::ErrorCode::Ok;
    if (!m_library.engine().play(Stream, !Paused, &error)) {
        m_library.setLastError(error);
        message(u"Error Play"_s, u"Не удалось запустить воспроизведение\r\n\r\n"_s + m_library.AudioErrorName());
        return;
    }
    Paused = false;
    Played = true;
    raise(OnPlay);
    raise(OnServerPlay);
}

void TBassSimple::Play(std::shared_ptr<const std::vector<uint8_t>> stream) {
    OpenStream(std::move(stream));
    Play(QString());
}

void TBassSimple::OpenFile(const QString& filename) {
    if (!filename.isEmpty())
        bassMemory = false;
    if (bassMemory)
        return;
    if (filename.size() >= 3) {
        if (!Loaded || filename != Rfilename) {
            Rfilename = filename;
            LoadChannel();
        }
    } else if (!Loaded && Rfilename.size() > 3) {
        LoadChannel();
    }
}

void TBassSimple::OpenStream(std::shared_ptr<const std::vector<uint8_t>> stream) {
    MemoryPointer = std::move(stream);
    bassMemory = true;
    LoadChannel();
}

void TBassSimple::Pause() {
    if (!Loaded)
        return;
    if (Paused) {
        Play(QString());
        return;
    }
    raise(OnServerStop);
    m_library.engine().pause(Stream);
    Paused = true;
    Played = false;
}

void TBassSimple::Stop() {
    if (!Loaded)
        return;
    bassRadio = false;
    m_library.engine().stop(Stream);
    setSecondsPosition(0);
    Paused = false;
    Played = false;
    raise(OnStop);
    if (FreeOnStop)
        FreeStream();
}

void TBassSimple::FreeStream() {
    if (Busy)
        return;
    raise(OnServerStop);
    Loaded = false;
    if (Stream != 0) {
        Played = false;
        Paused = false;
        const engine::ChannelId stream = Stream;
        Stream = 0;
        m_library.engine().free(stream);
    }
}

void TBassSimple::Reset() {
    Loaded = false;
    Played = false;
    Paused = false;
    Rfilename.clear();
    FreeStream();
}

void TBassSimple::setVolume(int volume) {
    Rvolume = static_cast<quint8>(std::clamp(volume, 0, 100));
    if (Loaded)
        m_library.engine().setVolume(Stream, Rvolume / 100.0f);
}

double TBassSimple::SecondsPosition() const {
    return Stream ? static_cast<double>(m_library.engine().positionFrames(Stream)) / engine::kSampleRate : 0;
}

void TBassSimple::setSecondsPosition(double seconds) {
    if (Loaded)
        m_library.engine().seekFrames(Stream, llround(seconds * engine::kSampleRate));
}

double TBassSimple::SecondsLength() const {
    if (!Stream)
        return 0;
    const int64_t frames = m_library.engine().lengthFrames(Stream);
    return frames > 0 ? static_cast<double>(frames) / engine::kSampleRate : 0;
}

qint64 TBassSimple::SecondsToBytes(double seconds) const {
    return Stream ? llround(seconds * engine::kSampleRate) * 4 : 0;
}

QString TBassSimple::TimePosition() const {
    return FormatPlayTime(SecondsPosition());
}

QString TBassSimple::TimeLength() const {
    return FormatPlayTime(SecondsLength());
}

int TBassSimple::kbps() const {
    if (!Stream || m_module)
        return 0;
    // The frames' own rate: a large tag must not make a 128 kbit/s file read as 129.
    const engine::SourceInfo info = m_library.engine().info(Stream);
    if (info.bitRate > 0)
        return static_cast<int>(std::lround(static_cast<double>(info.bitRate) / 1000));
    const double length = SecondsLength();
    if (length <= 0 || info.fileSize <= 0)
        return 0;
    return static_cast<int>(std::lround(static_cast<double>(info.fileSize) / (length * 125)));
}

int TBassSimple::kHz() const {
    return Stream ? m_library.engine().info(Stream).sampleRate : 0;
}

int TBassSimple::Channels() const {
    return Status() != PlayerStatus::NoChannel ? m_library.engine().info(Stream).channels : 0;
}

QString TBassSimple::ChannelsText() const {
    return Channels() == 1 ? u"mono"_s : u"stereo"_s;
}

void TBassSimple::ChannelLevel(bool volumeCalc) {
    Channel = {};
    if (!Played)
        return;
    const uint32_t level = m_library.engine().level(Stream);
    const double f = volumeCalc ? Rvolume / 100.0 : 1.0;
    Channel.left = (level & 0xFFFF) * f / 32768;
    Channel.right = (level >> 16) * f / 32768;
}

void TBassSimple::ProcessPause() {
    if (!Stream || bassRadio) {
        ProcessPosition = -1;
    } else {
        ProcessPosition = SecondsPosition();
        ProcessState = Status();
    }
    FreeStream();
}

void TBassSimple::ProcessContinue() {
    if (Loaded || ProcessPosition < 0)
        return;
    LoadChannel();
    if (!Loaded || bassRadio)
        return;
    setSecondsPosition(ProcessPosition);
    Paused = true;
    if (ProcessState == PlayerStatus::Playing)
        Play(QString());
}

void TBassSimple::LoadChannel() {
    if (Busy)
        return;
    FreeStream();
    Busy = true;
    Loaded = false;
    bassRadio = false;
    m_module = false;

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
    if (bassMemory) {
        handle = audio.openMemory(MemoryPointer, notices, &error);
    } else if (Rfilename.size() < 4) {
        Busy = false;
        return;
    } else if (Rfilename.left(4).toLower() == u"http"_s) {
        title = u"Loading ..."_s;
        bassRadio = true;
        raise(OnTitleChange);
        handle = audio.openUrl(Rfilename.toStdString(), notices, &error);
        Stream = handle;
        metadataStep();
    } else {
        if (!QFileInfo(Rfilename).isFile()) {
            message(u"Error"_s, u"Файл не найден\r\n"_s + Rfilename);
            Busy = false;
            return;
        }
        const QString suffix = QFileInfo(Rfilename).suffix().toLower();
        const QString extension = suffix.isEmpty() ? QString() : u'.' + suffix;
        const bool module = !extension.isEmpty() && kModuleExtensions.contains(extension);
        const bool stream =
            !extension.isEmpty() && (kStreamExtensions + m_library.PluginExtensions).contains(extension);
        if (!module && !stream) {
            message(u"Error"_s, u"Неизвестный формат файла\r\n"_s + Rfilename);
            Busy = false;
            return;
        }
        m_module = module;
        handle = audio.openFile(QFile::encodeName(Rfilename).toStdString(), notices, &error);
    }
    if (handle == 0) {
        Stream = 0;
        m_library.setLastError(error);
        message(u"Error BASS_StreamCreateFile"_s, u"Не удалось создать поток\r\n"_s + m_library.AudioErrorName());
        Busy = false;
        return;
    }
    Stream = handle;
    Busy = false;
    Loaded = true;
    setVolume(Rvolume);
    if (!bassMemory)
        ReadTags();
    raise(OnReady);
    if (!bassMemory && OnTitleChange)
        raise(OnTitleChange);
}

void TBassSimple::ReadTags() {
    IDv1Tag = {};
    if (bassRadio)
        return;
    QByteArray block;
    QFile file(Rfilename);
    if (file.open(QIODevice::ReadOnly) && file.size() >= 128 && file.seek(file.size() - 128))
        block = file.read(128);
    const QString name = QFileInfo(Rfilename).fileName();
    if (block.size() != 128 || !block.startsWith("TAG")) {
        IDv1Tag.id = "non";
        title = name;
        return;
    }
    IDv1Tag = {block.left(3),
               block.mid(3, 30),
               block.mid(33, 30),
               block.mid(63, 30),
               block.mid(93, 4),
               block.mid(97, 30),
               static_cast<quint8>(block[127])};
    auto text = [](const QByteArray& field) {
        const qsizetype nul = field.indexOf('\0');
        return decodeEightBitText(nul >= 0 ? field.left(nul) : field).trimmed();
    };
    const QString artist = text(IDv1Tag.artist);
    const QString song = text(IDv1Tag.title);
    title = artist.size() >= 2 && song.size() >= 2 ? artist + u" - "_s + song : name;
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
    title = Rfilename;
    const std::string raw = Stream ? m_library.engine().metadata(Stream) : std::string();
    const QString text =
        RadioTitleUnicode ? QString::fromStdString(raw) : decodeEightBitText(QByteArray::fromStdString(raw));
    const auto newTitle = streamTitle(text, Rfilename);
    if (!newTitle)
        return;
    title = *newTitle;
    raise(OnTitleChange);
}

void TBassSimple::onNotice(engine::ChannelId id, engine::Notice notice) {
    if (notice == engine::Notice::Free) {
        // A channel this player let go of earlier has gone too; only the current one changes the state.
        if (id == Stream) {
            raise(OnServerStop);
            Loaded = false;
            Stream = 0;
        }
        raise(OnFree);
        return;
    }
    if (id != Stream)
        return;
    switch (notice) {
        case engine::Notice::End:
            raise(OnServerStop);
            Stop();
            raise(OnEndPlay);
            break;
        case engine::Notice::Seek:
            raise(OnChangePosition);
            setVolume(Rvolume);
            break;
        case engine::Notice::Meta:
            metadataStep();
            break;
        case engine::Notice::Free:
            break;
    }
}
