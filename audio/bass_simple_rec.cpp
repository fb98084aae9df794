/*
 * Records either a capture device's input or a playing player's engine channel by piping raw
 * 16-bit samples into an external lame process that writes the MP3 file. Each start first stops
 * any earlier recording. StartEncoder then launches lame, asking for the bit rate for type 0.
 * Next, a capture callback or the engine's recorder feed writes frames to the encoder and adds
 * them to the atomic m_frames. StopRecord tears down in a set order: capture, then the engine
 * feed, then lame's finish, then the encoder object.
 */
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

// Every message starts with the same caption and ends with the engine's description of `code`,
// plus `reason` when one is given.
AudioResult failure(const QString& text, engine::ErrorCode code, const QString& reason = {}) {
    return AudioResult::failure(u"Ошибка записи"_s, text + describeAudioError(code, reason));
}

// The shared first lines of both encoder failures in StartEncoder.
QString encoderFailure(const QString& filename) {
    return u"Ошибка инициализации записи\r\nMP3 в файл \""_s + filename + u"\"\r\n"_s;
}

}  // namespace

// The device names are read at once, so RecordDevices has them before the first start.
TBassSimpleRec::TBassSimpleRec(Prompt& prompt) : m_prompt(prompt) {
    InitRecording();
}

TBassSimpleRec::~TBassSimpleRec() {
    StopRecord();
}

void TBassSimpleRec::InitRecording() {
    // Clearing first replaces the names instead of appending to them.
    m_devices.clear();
    for (const std::string& name : engine::listSoundDevices(true))
        m_devices << QString::fromStdString(name);
}

AudioResult TBassSimpleRec::StartRecordByDevice(const QString& filename, int typeenc) {
    // Stopping first lets an earlier lame finish its file before a new one begins.
    StopRecord();
    InitRecording();
    if (m_devices.isEmpty())
        return failure(u"Устройства записи отсутствуют\r\n"_s, engine::ErrorCode::Device,
                       u"Не найдено ни одного устройства записи звука"_s);
    // A cancelled bit-rate question returns its ok result with no encoder, so nothing is recorded
    // and no error is shown.
    if (AudioResult started = StartEncoder(filename, typeenc); !started.ok() || !m_encoder)
        return started;
    // A negative choice means the first device, and a choice past the end wraps: with 3 devices,
    // -1 gives 0 and 5 gives 2.
    const int index = static_cast<int>(std::max(m_device, 0) % m_devices.size());
    m_frames = 0;
    // Only frames lame accepted are counted.
    engine::EncoderProcess* encoder = m_encoder.get();
    m_capture = engine::CaptureDevice::open(index, [this, encoder](const int16_t* frames, int count) {
        if (encoder->write(frames, count))
            m_frames += count;
    });
    if (!m_capture) {
        // StopRecord also finishes the lame process that was just started.
        StopRecord();
        return failure(u"Не удалось открыть устройство записи \""_s + m_devices[index] + u"\"\r\n"_s,
                       engine::ErrorCode::Device);
    }
    m_recording = true;
    return {};
}

AudioResult TBassSimpleRec::StartRecordByBass(TBassSimple* player, const QString& filename, int typeenc) {
    StopRecord();
    // Checked before lame is started, so this failure leaves no empty file process behind.
    if (!player || player->Status() != PlayerStatus::Playing)
        return failure(u"Запись остановлена. Звуковой поток не активен\r\n"_s, engine::ErrorCode::NotPlaying);
    if (AudioResult started = StartEncoder(filename, typeenc); !started.ok() || !m_encoder)
        return started;
    m_frames = 0;
    engine::EncoderProcess* encoder = m_encoder.get();
    // Kept so StopRecord can detach this engine's recorder feed.
    m_tapped = &player->library().engine();
    m_tapped->setRecorderFeed(player->Stream(), [this, encoder](const int16_t* frames, int count) {
        if (!encoder->write(frames, count))
            return false;
        m_frames += count;
        return true;
    });
    m_recording = true;
    return {};
}

// Without an encoder afterwards and no failure, the operator cancelled the question.
AudioResult TBassSimpleRec::StartEncoder(const QString& filename, int typeenc) {
    // Options for any type other than 0.
    QString options = u"--alt-preset standard"_s;
    if (typeenc == 0) {
        // In place of the system's codec dialog: the bit rate of the MP3.
        const auto answer = m_prompt.inputText(u"Запись"_s, u"Битрейт MP3, кбит/с (8–320):"_s, u"128"_s);
        // An empty answer means the operator cancelled.
        if (!answer)
            return {};
        bool ok = false;
        const int kbps = answer->trimmed().toInt(&ok);
        // For example "abc" or "400" fails here, while " 192 " is trimmed to 192 and gives "--cbr
        // -b 192".
        if (!ok || kbps < 8 || kbps > 320)
            return failure(encoderFailure(filename), engine::ErrorCode::IllegalParameter,
                           u"Битрейт должен быть числом от 8 до 320 кбит/с"_s);
        options = u"--cbr -b "_s + QString::number(kbps);
    }
    // The "-" makes lame read stdin; the quotes keep a file name with spaces as one argument.
    const QString commandLine = kRawInput + options + u" - \""_s + filename + u'"';
    // lame writes the file itself, so the output callback discards its bytes.
    m_encoder = engine::EncoderProcess::start(
        commandLine.toStdString(), [](const uint8_t*, size_t) {}, nullptr);
    if (!m_encoder)
        return failure(encoderFailure(filename), engine::ErrorCode::Create, u"Кодировщик lame не запустился"_s);
    return {};
}

void TBassSimpleRec::StopRecord() {
    // The capture goes first, so no callback writes into an encoder that is finishing.
    m_capture.reset();
    if (m_tapped)
        m_tapped->setRecorderFeed(0, nullptr);
    m_tapped = nullptr;
    if (m_encoder)
        m_encoder->finish(kFinishMs);
    m_encoder.reset();
    m_recording = false;
}
