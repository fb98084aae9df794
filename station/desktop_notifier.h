#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

#include "services/update_check.h"

class EventLog;

// The one way every balloon reaches the operator: the tray where one exists, otherwise the desktop's notification
// service (org.freedesktop.Notifications on the session bus, which stock GNOME has with no tray), and where
// neither exists the log. Calls to the service never wait for its answer. GUI thread.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    // Shows a balloon in the tray; false when there is no tray to show it in.
    using Tray = std::function<bool(const QString& title, const QString& text, BalloonKind kind, int milliseconds)>;
    enum class Path {
        Tray,
        Desktop,
        LogOnly,
    };

    // `icon` is what the desktop service shows beside the text: an icon name or a file:// address.
    DesktopNotifier(EventLog& log, QDBusConnection bus, QString icon, QObject* parent = nullptr);

    void setTray(Tray tray) { m_tray = std::move(tray); }
    // Which way it went.
    Path notify(const QString& title, const QString& text, BalloonKind kind, int milliseconds);

Q_SIGNALS:
    // The operator clicked a notification of the desktop service.
    void clicked();

private Q_SLOTS:
    void actionInvoked(uint id, const QString& key);

private:
    bool serviceAvailable() const;

    EventLog& m_log;
    QDBusConnection m_bus;
    QString m_icon;
    Tray m_tray;
    uint m_lastId = 0;  // the service's id of our last notification, for clicks on it
};
