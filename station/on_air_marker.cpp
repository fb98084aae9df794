#include "station/on_air_marker.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kMostBytes = 64 * 1024;  // a path and a number; anything larger is not ours
}

OnAirMarker::OnAirMarker(const QString& appPath) : m_path(QDir(appPath).filePath(u"OnAir.txt"_s)) {}

void OnAirMarker::write(const Entry& entry) {
    // Whole or not at all: a power cut during the write must not leave half a path.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QByteArray::number(entry.index) + '\n' + entry.file.toUtf8() + '\n');
    file.commit();
}

void OnAirMarker::clear() {
    QFile::remove(m_path);
}

std::optional<OnAirMarker::Entry> OnAirMarker::read() const {
    QFile file(m_path);
    if (file.size() > kMostBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.readAll().split('\n');
    bool ok = false;
    const int index = lines.value(0).trimmed().toInt(&ok);
    if (!ok || lines.size() < 2)
        return std::nullopt;
    return Entry{index, QString::fromUtf8(lines.at(1))};
}
