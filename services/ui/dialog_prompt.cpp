/*
 * Implements Prompt with modal Qt dialogs parented to m_owner, which may be null. Each call blocks
 * until its dialog closes. A file or folder dialog that returns an empty path gives an empty
 * optional through chosen.
 */
#include "services/ui/dialog_prompt.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {

// A longer message shows this many lines, then "…".
constexpr qsizetype kShownLines = 20;

QMessageBox::Icon boxIcon(Prompt::Icon icon) {
    switch (icon) {
        case Prompt::Icon::Information:
            return QMessageBox::Information;
        case Prompt::Icon::Warning:
            return QMessageBox::Warning;
        case Prompt::Icon::Error:
            return QMessageBox::Critical;
        case Prompt::Icon::Question:
            return QMessageBox::Question;
        case Prompt::Icon::None:
            break;
    }
    // None maps to no icon, as does any value the switch does not list.
    return QMessageBox::NoIcon;
}

std::optional<QString> chosen(const QString& path) {
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

}  // namespace

bool DialogPrompt::askYesNo(const QString& caption, const QString& text, Icon icon) {
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::Yes | QMessageBox::No, m_owner);
    // Anything but Yes, closing the box included, counts as no.
    return box.exec() == QMessageBox::Yes;
}

void DialogPrompt::message(const QString& caption, const QString& text, Icon icon) {
    // A long list (the files an import left out) would run off the screen: its head is shown, the whole of it
    // scrolls in the details.
    const QStringList lines = text.split(u'\n');
    // Example: 25 lines show the first 20 and "…", with all 25 in the details; exactly 20 are
    // shown whole.
    const bool longText = lines.size() > kShownLines;
    QMessageBox box(boxIcon(icon), caption,
                    longText ? lines.mid(0, kShownLines).join(u'\n') + QStringLiteral("\n…") : text, QMessageBox::Ok,
                    m_owner);
    if (longText)
        box.setDetailedText(text);
    box.exec();
}

std::optional<QString> DialogPrompt::inputText(const QString& caption, const QString& label, const QString& initial) {
    bool ok = false;
    const QString text = QInputDialog::getText(m_owner, caption, label, QLineEdit::Normal, initial, &ok);
    // Cancel gives nothing; an accepted empty text stays an empty string, unlike a file choice.
    return ok ? std::optional<QString>(text) : std::nullopt;
}

QStringList DialogPrompt::chooseOpenFiles(const QString& caption, const QString& filter) {
    // A cancelled dialog gives an empty list.
    return QFileDialog::getOpenFileNames(m_owner, caption, QString(), filter);
}

std::optional<QString> DialogPrompt::chooseOpenFile(const QString& caption, const QString& filter) {
    return chosen(QFileDialog::getOpenFileName(m_owner, caption, QString(), filter));
}

std::optional<QString> DialogPrompt::chooseSaveFile(const QString& caption, const QString& filter,
                                                    const QString& proposedName) {
    // The program's save dialogs replace the chosen file without asking.
    return chosen(QFileDialog::getSaveFileName(m_owner, caption, proposedName, filter, nullptr,
                                               QFileDialog::DontConfirmOverwrite));
}

std::optional<QString> DialogPrompt::chooseFolder(const QString& caption, const QString& startFolder) {
    return chosen(QFileDialog::getExistingDirectory(m_owner, caption, startFolder));
}
