#pragma once

#include <QString>
#include <QStringList>

#include <deque>

#include "services/prompt.h"

// Answers the program's questions from a script and records everything it was shown, "caption|text" per entry.
class ScriptedPrompt : public Prompt {
public:
    std::deque<bool> yesNoAnswers;
    std::deque<std::optional<QString>> textAnswers;
    QStringList shown;

    bool askYesNo(const QString& caption, const QString& text, Icon icon) override;
    void message(const QString& caption, const QString& text, Icon icon) override;
    std::optional<QString> inputText(const QString& caption, const QString& label, const QString& initial) override;
    std::optional<QString> chooseOpenFile(const QString& caption, const QString& filter) override;
    std::optional<QString> chooseSaveFile(const QString& caption, const QString& filter) override;
    std::optional<QString> chooseFolder(const QString& caption) override;

private:
    std::optional<QString> nextText(const QString& caption, const QString& text);
};
