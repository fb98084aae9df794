#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class LogRowsModel;

// The station's record of events and errors: a row in the events window (while it exists and the call is not
// quiet) and a line in "Log.txt" or "Errors.txt" in the program folder, with line breaks in the text escaped.
// Never fails towards its caller.
// GUI thread; a call made on another thread is posted to the GUI thread and keeps its order and its time.
class EventLog : public QObject {
    Q_OBJECT
public:
    explicit EventLog(QString folder, QObject* parent = nullptr);

    void LogEvent(const QString& text, int code = 0, bool quiet = false);
    void LogError(const QString& text, int code = 1, bool quiet = false);
    // Events of one moment (a sweep's rows): a line each, the file opened once.
    void LogEvents(const QStringList& texts);

    // The events window's rows; set when the window is created. Until then lines reach the files only.
    void attachRows(LogRowsModel* rows);

    // Date and time as log lines show them, in the Russian form whatever the machine's locale:
    // "11.12.2026 9:05:07".
    static QString timeText(const QDateTime& when);
    // The clock's time in the same form: "9:05:07".
    static QString clockText(const QTime& when);

private:
    enum class Kind {
        Event,
        Error,
    };

    void log(Kind kind, const QStringList& texts, int code, bool quiet);
    void write(Kind kind, const QDateTime& when, const QStringList& texts, int code, bool quiet);

    QString m_folder;
    QPointer<LogRowsModel> m_rows;
};
