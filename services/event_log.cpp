/*
 * Records events and errors. log() stamps the time on the calling thread and hands the call to
 * write() on the object's thread. write() adds rows to the attached window model unless the call
 * is quiet, passes errors through unrepeated(), then appends escaped lines to Log.txt or
 * Errors.txt through appendToLog. unrepeated() keeps an entry per kind and text in m_errors and
 * sweeps them once per repeat window.
 */
#include "services/event_log.h"

#include <QDir>
#include <QThread>

#include "services/gui_post.h"
#include "services/log_file.h"
#include "services/log_rows_model.h"

using namespace Qt::StringLiterals;

EventLog::EventLog(QString folder, EventLogLimits limits, Clock clock, QObject* parent)
    : QObject(parent),
      m_folder(std::move(folder)),
      m_limits(limits),
      m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      m_lastSweep(m_clock()) {}

void EventLog::LogEvent(const QString& text, int code, bool quiet) {
    log(Kind::Event, {text}, code, quiet);
}

void EventLog::LogError(const QString& text, int code, bool quiet) {
    log(Kind::Error, {text}, code, quiet);
}

void EventLog::LogEvents(const QStringList& texts) {
    if (!texts.isEmpty())
        log(Kind::Event, texts, 0, false);
}

void EventLog::attachRows(LogRowsModel* rows) {
    m_rows = rows;
}

QString EventLog::timeText(const QDateTime& when) {
    return when.date().toString(u"dd.MM.yyyy"_s) + u' ' + clockText(when.time());
}

QString EventLog::clockText(const QTime& when) {
    return when.toString(u"H:mm:ss"_s);
}

void EventLog::log(Kind kind, const QStringList& texts, int code, bool quiet) {
    // The time is taken before posting, so a call from another thread keeps the moment it was
    // made, not the moment it runs.
    const QDateTime now = QDateTime::currentDateTime();
    if (QThread::currentThread() != thread()) {
        postToGui(this, [this, kind, now, texts, code, quiet] { write(kind, now, texts, code, quiet); });
        return;
    }
    write(kind, now, texts, code, quiet);
}

QStringList EventLog::unrepeated(const QString& kindText, const QStringList& texts) {
    const auto now = m_clock();
    const auto repeatsText = [](const QString& text, int count) {
        return text + u" (повторов: "_s + QString::number(count) + u')';
    };
    QStringList written;
    for (const QString& text : texts) {
        // The key joins the kind text, which holds the code, with the error text, so the same text
        // under another code is counted apart; a new entry is written at once with a count of
        // zero.
        const auto [it, first] = m_errors.try_emplace(kindText + text, Repeats{text, now, 0});
        if (first) {
            written << text;
        } else if (now - it->second.written < m_limits.repeatWindow) {
            ++it->second.count;
        } else {
            written << (it->second.count > 0 ? repeatsText(text, it->second.count) : text);
            it->second = {text, now, 0};
        }
    }
    // Once a window: errors that did not come again are forgotten, and the repeats of one that came again within
    // its window and then stopped for a whole window are told now.
    if (now - m_lastSweep >= m_limits.repeatWindow) {
        m_lastSweep = now;
        for (auto it = m_errors.begin(); it != m_errors.end();) {
            const auto age = now - it->second.written;
            // An entry is kept while it is within its window, or while it has counted repeats and
            // is under two windows old, since a later call of the same text still reports them;
            // any other entry is dropped, and its count is written if it has one.
            if (age < m_limits.repeatWindow || (it->second.count > 0 && age < 2 * m_limits.repeatWindow)) {
                ++it;
                continue;
            }
            if (it->second.count > 0)
                written << repeatsText(it->second.text, it->second.count);
            it = m_errors.erase(it);
        }
    }
    return written;
}

void EventLog::write(Kind kind, const QDateTime& when, const QStringList& allTexts, int code, bool quiet) {
    const QString time = timeText(when);
    const QString kindText = (kind == Kind::Event ? u"Event ("_s : u"Error ("_s) + QString::number(code) + u')';
    // The window shows every call, so an operator who tries again sees the answer again; the files hold repeats.
    if (!quiet && m_rows)
        for (const QString& text : allTexts)
            m_rows->append({time, kindText, text});
    const QStringList texts = kind == Kind::Error ? unrepeated(kindText, allTexts) : allTexts;
    if (texts.isEmpty())
        return;
    QStringList lines;
    lines.reserve(texts.size());
    for (const QString& text : texts) {
        // One event, one line: line breaks inside (a file name may hold them) are written as "\r" and "\n".
        QString oneLine = text;
        oneLine.replace(u'\r', u"\\r"_s).replace(u'\n', u"\\n"_s);
        lines << u'[' + time + u"] "_s + kindText + u' ' + oneLine;
    }
    const QString file = kind == Kind::Event ? u"Log.txt"_s : u"Errors.txt"_s;
    appendToLog(QDir(m_folder).filePath(file), lines.join(u"\r\n"_s), m_limits.maxFileBytes, m_limits.keptFiles);
}
