#pragma once

#include <QString>

#include "audio/engine/audio_error.h"

class Prompt;

// What an audio call did: it worked, or it failed with a message for the operator (a caption and a text). The
// caller decides whether the message is shown, logged or let go: a station on air must not wait for a click.
class [[nodiscard]] AudioResult {
public:
    AudioResult() = default;
    static AudioResult failure(QString caption, QString text);

    bool ok() const { return m_ok; }
    const QString& caption() const { return m_caption; }
    const QString& text() const { return m_text; }

private:
    bool m_ok = true;
    QString m_caption;
    QString m_text;
};

// Shows a failure as a warning; a success shows nothing.
void showFailure(Prompt& prompt, const AudioResult& result);

// An error code's published name and the code: "BASS_ERROR_FILEOPEN (2)"; only " (10)" for a code without one.
QString AudioErrorName(int code);
QString AudioErrorName(engine::ErrorCode code);

// What went wrong in Russian, the code after it, so that no code stands alone before the operator:
// "Формат файла не поддерживается, код BASS_ERROR_FILEFORM (41)". The reason is the code's own unless the caller
// knows better.
QString describeAudioError(engine::ErrorCode code, const QString& reason = {});
