#include "audio/bass_simple_rec.h"

#include "audio/audio_library.h"
#include "audio/bass_simple.h"
#include "audio/engine/audio_sink.h"
#include "audio/engine/capture_device.h"
#include "audio/engine/encoder_process.h"
#include "audio/engine/engine.h"
#include "services/prompt.h"

using namespace Qt::StringLiterals;

namespace {

// Our encoder input is raw samples without a header, so lame is told their form.
const auto kRawInput = u"lame -r -s 44100 --bitwidth 16 --signed --little-endian "_s;
// How long lame gets to finish the file after its input ends.
constexpr int kFinishMs = 10000;

}  // namespace

TBassSimpleRec::TBassSimpleRec(AudioLibrary& library, Prompt& prompt) : m_library(library), m_prompt(prompt) {
    InitRecording();
}

TBassSimpleRec::~TBassSimpleRec() {
    StopRecord();
}

void TBassSimpleRec::InitRecording() {
    RecordDevices.clear();
    for (const std::string& name : engine::listSoundDevices(true))
        RecordDevices << QString::fromStdString(name);
}

void TBassSimpleRec::fail(const QString& text) {
    m_prompt.message(u"Error"_s, text + m_library.AudioErrorName(), Prompt::Icon::Warning);
}

void TBassSimpleRec::StartRecordByDevice(const QString& filename, int typeenc) {
    StopRecord();
    InitRecording();
    if (RecordDevices.isEmpty()) {
        m_library.setLastError(engine::ErrorCode::Device);
        fail(u"Устройства записи отсутствуют\r\n"_s);
        return;
    }
    if (!StartEncoder(filename, typeenc))
        return;
    const int index = static_cast<int>(std::max(Device, 0) % RecordDevices.size());
    m_frames = 0;
    engine::EncoderProcess* encoder = m_encoder.get();
    m_capture = engine::CaptureDevice::open(index, [this, encoder](const int16_t* frames, int count) {
        if (encoder->write(frames, count))
            m_frames += count;
    });
    if (!m_capture) {
        StopRecord();
        m_library.setLastError(engine::ErrorCode::Device);
        fail(u"Устройства записи отсутствуют\r\n"_s);
        return;
    }
    FRecording = true;
}

void TBassSimpleRec::StartRecordByBass(TBassSimple* player, const QString& filename, int typeenc) {
    StopRecord();
    if (!player || player->Status() != PlayerStatus::Playing) {
        m_library.setLastError(engine::ErrorCode::NotPlaying);
        fail(u"Запись остановлена. Звуковой поток не активен\r\n"_s);
        return;
    }
    if (!StartEncoder(filename, typeenc))
        return;
    m_frames = 0;
    engine::EncoderProcess* encoder = m_encoder.get();
    m_tapped = &player->library().engine();
    m_tapped->setRecorderFeed(player->Stream, [this, encoder](const int16_t* frames, int count) {
        if (!encoder->write(frames, count))
            return false;
        m_frames += count;
        return true;
    });
    FBassSimple = player;
    FRecording = true;
}

bool TBassSimpleRec::StartEncoder(const QString& filename, int typeenc) {
    QString options = u"--alt-preset standard"_s;
    if (typeenc == 0) {
        // In place of the system's codec dialog: the bit rate of the MP3.
        const auto answer = m_prompt.inputText(u"Запись"_s, u"Битрейт MP3, кбит/с (8–320):"_s, u"128"_s);
        if (!answer)
            return false;
        bool ok = false;
        const int kbps = answer->trimmed().toInt(&ok);
        if (!ok || kbps < 8 || kbps > 320) {
            m_library.setLastError(engine::ErrorCode::IllegalParameter);
            fail(u"Ошибка инициализации записи\r\nMP3 "_s);
            return false;
        }
        options = u"--cbr -b "_s + QString::number(kbps);
    }
    FTypeRec = typeenc;
    const QString commandLine = kRawInput + options + u" - \""_s + filename + u'"';
    m_encoder = engine::EncoderProcess::start(
        commandLine.toStdString(), [](const uint8_t*, size_t) {}, nullptr);
    if (!m_encoder) {
        m_library.setLastError(engine::ErrorCode::Create);
        fail(u"Ошибка инициализации записи\r\nMP3 "_s);
        return false;
    }
    RecStream = 1;
    return true;
}

void TBassSimpleRec::StopRecord() {
    m_capture.reset();
    if (m_tapped)
        m_tapped->setRecorderFeed(0, nullptr);
    m_tapped = nullptr;
    FBassSimple = nullptr;
    if (m_encoder)
        m_encoder->finish(kFinishMs);
    m_encoder.reset();
    FRecording = false;
    RecStream = 0;
}
