#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <map>

class EventLog;

// Merges repeated identical events (one listener address connecting and leaving over and over, a flood of
// refused connections) so that they do not bury the log and the events window: the first of a kind is logged at
// once, its repeats within the window are only counted, and the count is logged as one line when the window
// ends. GUI thread.
class RepeatedEvents : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kWindow{10000};

    explicit RepeatedEvents(EventLog& log, std::chrono::milliseconds window = kWindow, QObject* parent = nullptr);
    ~RepeatedEvents() override;

    // Events of the same `key` are the same event; `text` is what the first of them logs, `repeatsText` what the
    // line that counts the repeats says before the count (the repeats may differ in what `text` names).
    void LogEvent(const QString& key, const QString& text, const QString& repeatsText);

private:
    void flush();

    struct Repeats {
        QString text;  // of the count's line
        int count = 0;
    };

    EventLog& m_log;
    std::map<QString, Repeats> m_window;  // keys seen in the current window
    QTimer m_timer;
};
