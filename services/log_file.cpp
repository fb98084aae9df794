/*
 * Appends a block of lines, as UTF-8 with a closing CR LF, to a log file. When the block would
 * push a non-empty file past its limit, rollOver first shifts the numbered older copies along, and
 * olderLogPath gives each copy its name.
 */
#include "services/log_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void rollOver(const QString& path, int keptFiles) {
    // The oldest is deleted first to free its name, and the renames run from the highest number
    // down so none lands on an existing file: with 3 kept, .3 goes, .2 becomes .3, .1 becomes .2
    // and the current file becomes .1.
    QFile::remove(olderLogPath(path, keptFiles));
    for (int n = keptFiles - 1; n >= 1; --n)
        QFile::rename(olderLogPath(path, n), olderLogPath(path, n + 1));
    if (keptFiles > 0)
        QFile::rename(path, olderLogPath(path, 1));
    else
        QFile::remove(path);
}

}  // namespace

QString olderLogPath(const QString& path, int n) {
    const QFileInfo info(path);
    const QString name = info.suffix().isEmpty()
                             ? info.fileName() + u'.' + QString::number(n)
                             : info.completeBaseName() + u'.' + QString::number(n) + u'.' + info.suffix();
    return info.dir().filePath(name);
}

void appendToLog(const QString& path, const QString& lines, qint64 maxBytes, int keptFiles) {
    const QByteArray bytes = lines.toUtf8() + "\r\n";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    // An empty file takes the block whatever its size, so a block larger than maxBytes is still
    // written.
    if (file.size() > 0 && file.size() + bytes.size() > maxBytes) {
        // Closed before rollOver moves it; the reopen below then creates a new, empty file at
        // path.
        file.close();
        rollOver(path, keptFiles);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
    }
    file.write(bytes);
}
