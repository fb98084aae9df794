/*
 * Answers each Prompt call from the front of its script queue and records what the program showed.
 * Questions draw on yesNoAnswers, open dialogs on fileAnswers, and input boxes, save dialogs and
 * folder dialogs on textAnswers. Every call first appends "caption|text" to shown, so a test can
 * check both which prompts appeared and in what order. When a queue has run dry, the call records
 * a non-fatal test failure and gives a refusal (false, nullopt or an empty list), so the code
 * under test goes on. message takes no answer; it runs whileShown, if one is set.
 */
#include "tests/support/scripted_prompt.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

bool ScriptedPrompt::askYesNo(const QString& caption, const QString& text, Icon) {
    shown << caption + u'|' + text;
    if (yesNoAnswers.empty()) {
        // A missing answer reads as "No", so the program takes its declining path while the test
        // is already marked failed.
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return false;
    }
    const bool answer = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return answer;
}

void ScriptedPrompt::message(const QString& caption, const QString& text, Icon) {
    shown << caption + u'|' + text;
    if (whileShown)
        whileShown();
}

std::optional<QString> ScriptedPrompt::nextText(const QString& caption, const QString& text) {
    shown << caption + u'|' + text;
    if (textAnswers.empty()) {
        ADD_FAILURE() << "unexpected input request: " << caption.toStdString();
        return std::nullopt;
    }
    auto answer = textAnswers.front();
    textAnswers.pop_front();
    return answer;
}

std::optional<QString> ScriptedPrompt::inputText(const QString& caption, const QString& label, const QString&) {
    return nextText(caption, label);
}

QStringList ScriptedPrompt::chooseOpenFiles(const QString& caption, const QString& filter) {
    shown << caption + u'|' + filter;
    if (fileAnswers.empty()) {
        ADD_FAILURE() << "unexpected file dialog: " << caption.toStdString();
        return {};
    }
    QStringList answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

std::optional<QString> ScriptedPrompt::chooseOpenFile(const QString& caption, const QString& filter) {
    const QStringList files = chooseOpenFiles(caption, filter);
    // Several names are flagged, but the first one is still handed back, so the test keeps
    // running.
    EXPECT_LE(files.size(), 1) << "a one-file dialog answered with several";
    return files.isEmpty() ? std::nullopt : std::optional(files.front());
}

std::optional<QString> ScriptedPrompt::chooseSaveFile(const QString& caption, const QString& filter, const QString&) {
    // The filter, not the proposed name, goes into shown. The answer is taken from the same
    // textAnswers queue as input boxes.
    return nextText(caption, filter);
}

std::optional<QString> ScriptedPrompt::chooseFolder(const QString& caption, const QString& startFolder) {
    return nextText(caption, startFolder);
}
