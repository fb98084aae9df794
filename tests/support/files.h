/*
 * Whole-file test helpers that ignore open failures: a missing or unreadable file reads as empty,
 * and a file that cannot be opened for writing is left untouched.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

inline QString readUtf8(const QString& path) {
    return QString::fromUtf8(readBytes(path));
}
