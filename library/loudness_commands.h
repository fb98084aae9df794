#pragma once

#include <QObject>

class EventLog;
class LibraryTable;
class LoudnessAnalysis;
class Prompt;

// What starts the loudness analysis and where its outcome goes: the library menu's command, the end of an import,
// the next entry on air; measured rows are shown again, files that cannot be measured are named in Errors.txt.
// GUI thread.
class LoudnessCommands : public QObject {
    Q_OBJECT
public:
    LoudnessCommands(LibraryTable& table, LoudnessAnalysis& analysis, EventLog& log, Prompt& prompt,
                     QObject* parent = nullptr);

    // "Анализ громкости": the rows not measured yet, or every row when the operator asks for it.
    void analyseLibrary();
    // The rows neither measured nor found unmeasurable (after an import: the imported ones).
    void analyseUnmeasured();
    // One row ahead of everything queued.
    void analyseFirst(qint64 id, const QString& path);

private:
    LibraryTable& m_table;
    LoudnessAnalysis& m_analysis;
    EventLog& m_log;
    Prompt& m_prompt;
};
