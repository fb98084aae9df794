#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>

class LogRowsModel;

// How far the log files may grow. A line that would take a file past its size rolls it over (see appendToLog);
// an error repeated word for word within `repeatWindow` is written once, and its repeats are counted.
struct EventLogLimits {
    qint64 maxFileBytes = 8 * 1024 * 1024;
    int keptFiles = 3;
    std::chrono::milliseconds repeatWindow = std::chrono::hours(1);
};

// The station's record of events and errors: a row in the events window (while it exists and the call is not
// quiet) and a line in "Log.txt" or "Errors.txt" in the program folder, with line breaks in the text escaped.
// Never fails towards its caller. The same error (the same text, so the same file) is written to "Errors.txt" at
// most once per repeat window; the next line after the window says how often it came meanwhile. The window shows
// every call, keeping its newest rows.
// GUI thread; a call made on another thread is posted to the GUI thread and keeps its order and its time.
class EventLog : public QObject {
    Q_OBJECT
public:
    // The time the repeat window is measured in; tests pass a clock they move on.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit EventLog(QString folder, EventLogLimits limits = {}, Clock clock = {}, QObject* parent = nullptr);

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
    // The texts of an error that are written now: repeats within the window are held back and counted, and the
    // counts of windows that ended are added.
    QStringList unrepeated(const QString& kindText, const QStringList& texts);

    struct Repeats {
        QString text;
        std::chrono::steady_clock::time_point written;
        int count = 0;
    };

    QString m_folder;
    EventLogLimits m_limits;
    Clock m_clock;
    QPointer<LogRowsModel> m_rows;
    std::map<QString, Repeats> m_errors;  // errors written within the window, by kind and text
    std::chrono::steady_clock::time_point m_lastSweep;
};
