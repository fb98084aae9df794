#include "services/event_log.h"

#include <QDir>
#include <QThread>

#include "services/gui_post.h"
#include "services/log_rows_model.h"
#include "services/text_files.h"

using namespace Qt::StringLiterals;

EventLog::EventLog(QString folder, QObject* parent) : QObject(parent), m_folder(std::move(folder)) {}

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
    const QDateTime now = QDateTime::currentDateTime();
    if (QThread::currentThread() != thread()) {
        postToGui(this, [this, kind, now, texts, code, quiet] { write(kind, now, texts, code, quiet); });
        return;
    }
    write(kind, now, texts, code, quiet);
}

void EventLog::write(Kind kind, const QDateTime& when, const QStringList& texts, int code, bool quiet) {
    const QString time = timeText(when);
    const QString kindText = (kind == Kind::Event ? u"Event ("_s : u"Error ("_s) + QString::number(code) + u')';
    QStringList lines;
    lines.reserve(texts.size());
    for (const QString& text : texts) {
        if (!quiet && m_rows)
            m_rows->append({time, kindText, text});
        // One event, one line: line breaks inside (a file name may hold them) are written as "\r" and "\n".
        QString oneLine = text;
        oneLine.replace(u'\r', u"\\r"_s).replace(u'\n', u"\\n"_s);
        lines << u'[' + time + u"] "_s + kindText + u' ' + oneLine;
    }
    const QString file = kind == Kind::Event ? u"Log.txt"_s : u"Errors.txt"_s;
    AppendLineToFile(lines.join(u"\r\n"_s), QDir(m_folder).filePath(file));
}
