#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Every question, message and input box the program shows goes through this interface: the program answers it
// with dialogs, tests answer it from a script. GUI thread.
class Prompt {
public:
    enum class Icon {
        None,
        Information,
        Warning,
        Error,
        Question,
    };

    virtual ~Prompt() = default;

    // A Yes/No question; true for Yes.
    virtual bool askYesNo(const QString& caption, const QString& text, Icon icon = Icon::Question) = 0;
    // A message with an OK button.
    virtual void message(const QString& caption, const QString& text, Icon icon) = 0;
    // A line of text; empty when cancelled.
    virtual std::optional<QString> inputText(const QString& caption, const QString& label, const QString& initial) = 0;
    // Files to open, a file to save, a folder; empty when cancelled. `filter` is in the "Name (*.ext)" form.
    virtual QStringList chooseOpenFiles(const QString& caption, const QString& filter) = 0;
    virtual std::optional<QString> chooseOpenFile(const QString& caption, const QString& filter) = 0;
    virtual std::optional<QString> chooseSaveFile(const QString& caption, const QString& filter,
                                                  const QString& proposedName = {}) = 0;
    virtual std::optional<QString> chooseFolder(const QString& caption, const QString& startFolder = {}) = 0;
};
