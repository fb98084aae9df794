#include "audio/audio_result.h"

#include "services/prompt.h"

using namespace Qt::StringLiterals;

AudioResult AudioResult::failure(QString caption, QString text) {
    AudioResult result;
    result.m_ok = false;
    result.m_caption = std::move(caption);
    result.m_text = std::move(text);
    return result;
}

void showFailure(Prompt& prompt, const AudioResult& result) {
    if (!result.ok())
        prompt.message(result.caption(), result.text(), Prompt::Icon::Warning);
}

QString AudioErrorName(int code) {
    return QString::fromStdString(engine::errorName(code)) + u" ("_s + QString::number(code) + u')';
}

QString AudioErrorName(engine::ErrorCode code) {
    return AudioErrorName(static_cast<int>(code));
}
