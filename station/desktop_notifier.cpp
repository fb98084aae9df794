/*
 * Sends each balloon to the tray callback, the session bus notification service or the event log,
 * in that order of preference. notify() makes the Notify call asynchronously and keeps the id the
 * service returns in m_lastId. The ActionInvoked subscription made in the constructor emits
 * clicked() only for that id's default action. A call that fails is logged the same way as when no
 * service exists.
 */
#include "station/desktop_notifier.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <utility>

#include "services/event_log.h"

using namespace Qt::StringLiterals;

namespace {
const QString kService = u"org.freedesktop.Notifications"_s;
const QString kPath = u"/org/freedesktop/Notifications"_s;
constexpr int kCallTimeoutMs = 3000;
}  // namespace

DesktopNotifier::DesktopNotifier(EventLog& log, QDBusConnection bus, QString icon, QObject* parent)
    : QObject(parent), m_log(log), m_bus(std::move(bus)), m_icon(std::move(icon)) {
    // With no connected bus nothing is subscribed, and serviceAvailable() reports false, so every
    // balloon goes to the log.
    if (m_bus.isConnected())
        m_bus.connect(kService, kPath, kService, u"ActionInvoked"_s, this, SLOT(actionInvoked(uint, QString)));
}

bool DesktopNotifier::serviceAvailable() const {
    if (!m_bus.isConnected())
        return false;
    QDBusConnectionInterface* bus = m_bus.interface();
    // A standalone service may be started by its first call rather than be running.
    return bus &&
           (bus->isServiceRegistered(kService).value() || bus->activatableServiceNames().value().contains(kService));
}

DesktopNotifier::Path DesktopNotifier::notify(const QString& title, const QString& text, BalloonKind kind,
                                              int milliseconds) {
    // A tray callback that returns false means there is no tray, so the call falls through to the
    // desktop service.
    if (m_tray && m_tray(title, text, kind, milliseconds))
        return Path::Tray;
    if (!serviceAvailable()) {
        m_log.LogEvent(u"Уведомление: "_s + title + u": "_s + text);
        return Path::LogOnly;
    }
    // The arguments follow Notify's signature: app name, replaces-id 0 (a new notification), icon,
    // summary, body, actions as key/label pairs, hints, and timeout in milliseconds.
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, u"Notify"_s);
    // Under the notification spec's urgency levels, errors are sent as critical (2) and everything
    // else as normal (1).
    const uchar urgency = kind == BalloonKind::Error ? 2 : 1;
    // Services that understand markup would read a file name's "&" or "<" as markup.
    call << u"Marvolin"_s << 0u << m_icon << title << text.toHtmlEscaped() << QStringList{u"default"_s, u"Открыть"_s}
         << QVariantMap{{u"urgency"_s, QVariant::fromValue(urgency)}, {u"desktop-entry"_s, u"marvolin"_s}}
         << milliseconds;
    // The watcher is parented to this object and deletes itself once finished. The call gives up
    // after 3 s.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    // title and text are captured by value because the reply arrives after notify() has returned.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, title, text](QDBusPendingCallWatcher* done) {
        QDBusPendingReply<uint> reply = *done;
        if (reply.isError())
            m_log.LogEvent(u"Уведомление: "_s + title + u": "_s + text);
        else
            m_lastId = reply.value();
        done->deleteLater();
    });
    // Desktop is returned before any answer arrives. A later failure is logged but never reaches
    // the caller.
    return Path::Desktop;
}

void DesktopNotifier::actionInvoked(uint id, const QString& key) {
    if (id == m_lastId && key == u"default"_s)
        Q_EMIT clicked();
}
