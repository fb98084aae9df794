#pragma once

#include <QDBusConnection>
#include <QString>

// Asks the desktop's file manager (org.freedesktop.FileManager1 on `bus`) to show `path` selected in its
// folder. When no file manager answers, the folder is opened with `opener`, started without a shell.
void ShowInFolder(const QString& path, const QDBusConnection& bus, const QString& opener = QStringLiteral("xdg-open"));
