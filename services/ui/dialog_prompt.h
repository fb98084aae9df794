/*
 * Declares DialogPrompt, the Prompt that opens Qt dialogs. The owner is set after construction and
 * can change; each dialog opened later uses the current owner.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include "services/prompt.h"

// The program's prompt: Qt's message boxes and file dialogs, owned by the given window.
class DialogPrompt : public Prompt {
public:
    void setOwner(QWidget* owner) { m_owner = owner; }

    bool askYesNo(const QString& caption, const QString& text, Icon icon) override;
    void message(const QString& caption, const QString& text, Icon icon) override;
    std::optional<QString> inputText(const QString& caption, const QString& label, const QString& initial) override;
    QStringList chooseOpenFiles(const QString& caption, const QString& filter) override;
    std::optional<QString> chooseOpenFile(const QString& caption, const QString& filter) override;
    std::optional<QString> chooseSaveFile(const QString& caption, const QString& filter,
                                          const QString& proposedName) override;
    std::optional<QString> chooseFolder(const QString& caption, const QString& startFolder) override;

private:
    // A QPointer turns null when the owner window is deleted, so later dialogs open without a
    // parent.
    QPointer<QWidget> m_owner;
};
