#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

#include "services/prompt.h"

// Answers the program's questions from a script and records everything it was shown, "caption|text" per entry.
class ScriptedPrompt : public Prompt {
public:
    std::deque<bool> yesNoAnswers;
    std::deque<std::optional<QString>> textAnswers;  // input boxes, save and folder dialogs
    std::deque<QStringList> fileAnswers;             // open-files dialogs
    QStringList shown;
    // Runs while a message is up, as the user would take a while to read it.
    std::function<void()> whileShown;

    bool askYesNo(const QString& caption, const QString& text, Icon icon) override;
    void message(const QString& caption, const QString& text, Icon icon) override;
    std::optional<QString> inputText(const QString& caption, const QString& label, const QString& initial) override;
    QStringList chooseOpenFiles(const QString& caption, const QString& filter) override;
    // The next of fileAnswers, which holds one file or none.
    std::optional<QString> chooseOpenFile(const QString& caption, const QString& filter) override;
    std::optional<QString> chooseSaveFile(const QString& caption, const QString& filter,
                                          const QString& proposedName) override;
    std::optional<QString> chooseFolder(const QString& caption, const QString& startFolder) override;

private:
    std::optional<QString> nextText(const QString& caption, const QString& text);
};
