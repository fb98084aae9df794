/*
 * Builds the freedesktop autostart entry for the program and writes or deletes it. contents()
 * assembles the entry text, with the program path quoted for the Exec key by
 * desktopExecArgument(). path() places the entry in the user's generic config folder under
 * "autostart". apply() writes it atomically through QSaveFile, or removes it.
 */
#include "station/autostart_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

// Arguments with no reserved character pass through unchanged apart from "%" being doubled. Any
// other argument is wrapped in double quotes, with a backslash before each " ` $ and \. Example:
// a\b becomes "a\\b", then each backslash is doubled again, giving "a\\\\b".
QString desktopExecArgument(QString argument) {
    static const QString reserved = u" \t\n\"'\\><~|&;$*?#()`"_s;
    // In Exec, "%" starts a field code, so a literal one is written as "%%". This happens before
    // the reserved check, which does not include "%".
    argument.replace(u'%', u"%%"_s);
    // An empty argument fails this test, so it is written as "" and still counts as an argument.
    if (!argument.isEmpty() &&
        std::none_of(argument.cbegin(), argument.cend(), [](QChar c) { return reserved.contains(c); }))
        return argument;
    QString quoted = u"\""_s;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    // The file's own string escapes come on top of the Exec quoting.
    return quoted.replace(u'\\', u"\\\\"_s);
}

AutostartEntry::AutostartEntry(QString program, QString icon)
    : m_program(std::move(program)), m_icon(std::move(icon)) {}

QString AutostartEntry::path() const {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/autostart/marvolin.desktop"_s;
}

QString AutostartEntry::contents() const {
    QString text = u"[Desktop Entry]\nType=Application\nName=Marvolin\nComment=Интернет-радиостанция\nExec="_s +
                   desktopExecArgument(m_program) + u"\nTerminal=false\n"_s;
    if (!m_icon.isEmpty())
        text += u"Icon="_s + m_icon + u'\n';
    return text;
}

bool AutostartEntry::apply(bool enabled) const {
    const QString file = path();
    // Disabling succeeds when the file is already absent. A removal that fails returns false.
    if (!enabled)
        return !QFile::exists(file) || QFile::remove(file);
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(contents().toUtf8());
    // commit() replaces the file only if every write succeeded, so write errors show up here
    // rather than at write().
    return out.commit();
}
