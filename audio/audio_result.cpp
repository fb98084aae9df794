/*
 * Builds operator messages for audio failures. AudioResult carries either success or a caption and
 * text, showFailure warns through the prompt only on failure, and the error helpers join a Russian
 * reason with the engine's error name and numeric code.
 */
#include "audio/audio_result.h"

#include "services/prompt.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

QString reasonOf(engine::ErrorCode code) {
    using E = engine::ErrorCode;
    // The table is searched linearly; a code absent from it falls through to the generic
    // unknown-error text below.
    static const std::pair<E, const char*> reasons[] = {
        {E::Ok, "Ошибки нет"},
        {E::Memory, "Недостаточно памяти"},
        {E::FileOpen, "Файл не удалось открыть"},
        {E::Driver, "Звуковой драйвер недоступен"},
        {E::Handle, "Канал уже закрыт"},
        {E::Format, "Формат звука не поддерживается"},
        {E::Position, "Неверная позиция"},
        {E::Init, "Звук не подготовлен к работе"},
        {E::Start, "Вывод звука не запущен"},
        {E::Already, "Уже выполняется"},
        {E::IllegalParameter, "Неверный параметр"},
        {E::Device, "Звуковое устройство не найдено"},
        {E::NotPlaying, "Звук не воспроизводится"},
        {E::NotFile, "Источник не является файлом"},
        {E::Empty, "Нет данных"},
        {E::NoNetwork, "Сеть недоступна"},
        {E::Create, "Не удалось создать канал или процесс"},
        {E::NotAvailable, "Недоступно"},
        {E::Timeout, "Время ожидания истекло"},
        {E::FileForm, "Формат файла не поддерживается"},
        {E::Codec, "Кодек недоступен"},
        {E::Ended, "Звук закончился"},
    };
    for (const auto& [value, reason] : reasons)
        if (value == code)
            return QString::fromUtf8(reason);
    return u"Неизвестная ошибка"_s;
}

}  // namespace

AudioResult AudioResult::failure(QString caption, QString text) {
    AudioResult result;
    // A default AudioResult is a success, so this is the only path that sets the flag to false.
    result.m_ok = false;
    result.m_caption = std::move(caption);
    result.m_text = std::move(text);
    return result;
}

void showFailure(Prompt& prompt, const AudioResult& result) {
    // A successful result returns without any prompt, so callers may pass every result through.
    if (!result.ok())
        prompt.message(result.caption(), result.text(), Prompt::Icon::Warning);
}

QString AudioErrorName(int code) {
    return QString::fromStdString(engine::errorName(code)) + u" ("_s + QString::number(code) + u')';
}

QString AudioErrorName(engine::ErrorCode code) {
    return AudioErrorName(static_cast<int>(code));
}

QString describeAudioError(engine::ErrorCode code, const QString& reason) {
    // An empty reason takes the table's text for the code; a caller's reason replaces that text,
    // but the code is still appended.
    return (reason.isEmpty() ? reasonOf(code) : reason) + u", код "_s + AudioErrorName(code);
}
