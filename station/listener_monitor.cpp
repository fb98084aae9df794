#include "station/listener_monitor.h"

#include "audio/bass_simple.h"
#include "audio/bass_simple_server.h"
#include "services/event_log.h"
#include "station/site_reporter.h"
#include "station/station_vars.h"

using namespace Qt::StringLiterals;

namespace {

// "address:port" without the port: one listener's reconnections are the same event.
QString addressOf(const QString& client) {
    return client.section(u':', 0, -2);
}

}  // namespace

ListenerMonitor::ListenerMonitor(TBassSimpleServer& server, StationVars& vars, EventLog& log, SiteReporter& site,
                                 QObject* parent)
    : QObject(parent), m_server(server), m_vars(vars), m_log(log), m_site(site), m_events(log) {
    connect(&server, &TBassSimpleServer::acceptFailed, this, [this](const QString& cause) {
        m_log.LogError(u"Сервер не может принять подключение слушателя: "_s + cause);
    });
}

void ListenerMonitor::serverUpdate() {
    const QStringList before = m_listeners;
    m_listeners = m_server.IPClients;
    if (m_listeners.size() > before.size()) {
        for (const QString& client : m_listeners)
            if (!before.contains(client)) {
                m_events.LogEvent(u"+"_s + addressOf(client), u"Подключение нового слушателя "_s + client);
                break;
            }
    } else if (m_listeners.size() < before.size()) {
        for (const QString& client : before)
            if (!m_listeners.contains(client)) {
                m_events.LogEvent(u"-"_s + addressOf(client), u"Отключение слушателя "_s + client);
                break;
            }
    }
    m_vars.PeakListeners = std::max(m_vars.PeakListeners, static_cast<int>(m_listeners.size()));
    m_site.SendListenerCount(static_cast<int>(m_listeners.size()) + virtualCount);
    // A listener coming or going changes nothing of a pause.
    const bool paused = m_server.player() && m_server.player()->Status() == PlayerStatus::Paused;
    Q_EMIT statusPicture(!m_server.Active() ? StationPicture::Stopped
                         : paused           ? StationPicture::Paused
                                            : StationPicture::OnAir);
    m_vars.StationURL = u"http://"_s + m_server.settings().IPADDR + u':' + QString::number(m_server.ServerPortReal());
    Q_EMIT updated();
}

QString ListenerMonitor::streamAddress() const {
    return m_server.Active() ? m_vars.StationURL + u'/' : QString();
}

void ListenerMonitor::kick(const QString& client) {
    m_server.Kick(client);
}

void ListenerMonitor::kickAll() {
    m_server.KickAll();
}

void ListenerMonitor::reportNow() {
    m_site.SendListenerCount(static_cast<int>(m_listeners.size()) + virtualCount);
}
