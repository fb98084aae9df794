/*
 * Follows the stream server's listeners for the log, the peak count, the site report and the
 * station's address. Two paths feed it. listenersChanged() takes batched arrivals and departures
 * from the server's signal. serverUpdate() diffs the server's IPClients against the list it saw
 * last. Both store the current list in m_listeners, so a change already reported by the signal is
 * not logged again by the next update. serverUpdate() also emits the status picture and rebuilds
 * StationURL only when the address or port changes.
 */
#include "station/listener_monitor.h"

#include <QSet>

#include <system_error>

#include "audio/bass_simple.h"
#include "audio/bass_simple_server.h"
#include "audio/simple_ip_info.h"
#include "services/event_log.h"
#include "station/site_reporter.h"
#include "station/station_vars.h"

using namespace Qt::StringLiterals;

namespace {

// "address:port" without the port: one listener's reconnections are the same event.
QString addressOf(const QString& client) {
    return client.section(u':', 0, -2);
}

QStringList machineAddresses() {
    QStringList addresses;
    QStringList adapters;
    // A system_error leaves an empty list, and stationUrl() then falls back to 127.0.0.1.
    try {
        FillAddressList(addresses, adapters);
    } catch (const std::system_error&) {
        addresses.clear();
    }
    return addresses;
}

bool isAnyAddress(const QString& address) {
    return address == u"0.0.0.0"_s || address == u"::"_s;
}

}  // namespace

QString stationUrl(const QString& listenAddress, quint32 port, const QStringList& machineAddresses) {
    QString host = listenAddress.trimmed();
    if (isAnyAddress(host)) {
        host = u"127.0.0.1"_s;
        for (const QString& address : machineAddresses)
            if (!isAnyAddress(address.trimmed())) {
                host = address.trimmed();
                break;
            }
    }
    if (host.contains(u':'))
        host = u'[' + host + u']';
    return u"http://"_s + host + u':' + QString::number(port);
}

ListenerMonitor::ListenerMonitor(TBassSimpleServer& server, StationVars& vars, EventLog& log, SiteReporter& site,
                                 QObject* parent)
    : QObject(parent), m_server(server), m_vars(vars), m_log(log), m_site(site), m_events(log) {
    connect(&server, &TBassSimpleServer::acceptFailed, this, [this](const QString& cause) {
        m_log.LogError(u"Сервер не может принять подключение слушателя: "_s + cause);
    });
    connect(&server, &TBassSimpleServer::listenersChanged, this, &ListenerMonitor::listenersChanged);
}

void ListenerMonitor::logArrival(const QString& client) {
    const QString address = addressOf(client);
    // The "+" and "-" prefixes keep arrival and departure keys for the same address apart.
    m_events.LogEvent(u"+"_s + address, u"Подключение нового слушателя "_s + client,
                      u"Подключение нового слушателя с адреса "_s + address);
}

void ListenerMonitor::logDeparture(const QString& client) {
    const QString address = addressOf(client);
    m_events.LogEvent(u"-"_s + address, u"Отключение слушателя "_s + client,
                      u"Отключение слушателя с адреса "_s + address);
}

void ListenerMonitor::listenersChanged(const QList<TBassSimpleServer::ListenerChange>& changes, int mostAtOnce) {
    // Each coming and going is its own event, as if each had been its own update.
    for (const auto& change : changes)
        change.arrived ? logArrival(change.client) : logDeparture(change.client);
    // The peak uses the server's most-at-once value, which can be higher than the count left after
    // the batch.
    m_vars.PeakListeners = std::max(m_vars.PeakListeners, mostAtOnce);
    // Told already: the update that follows finds nothing new.
    m_listeners = m_server.IPClients;
}

void ListenerMonitor::serverUpdate() {
    const QStringList before = m_listeners;
    m_listeners = m_server.IPClients;
    const auto firstMissing = [](const QStringList& from, const QStringList& in) {
        const QSet<QString> kept(in.cbegin(), in.cend());
        for (const QString& client : from)
            if (!kept.contains(client))
                return client;
        return QString();
    };
    // An update logs at most one arrival or departure, and only when the count changed. One
    // listener replacing another at the same count logs nothing.
    if (m_listeners.size() > before.size()) {
        if (const QString client = firstMissing(m_listeners, before); !client.isEmpty())
            logArrival(client);
    } else if (m_listeners.size() < before.size()) {
        if (const QString client = firstMissing(before, m_listeners); !client.isEmpty())
            logDeparture(client);
    }
    m_vars.PeakListeners = std::max(m_vars.PeakListeners, static_cast<int>(m_listeners.size()));
    // The count sent to the site includes m_virtualCount on top of the real listeners.
    m_site.SendListenerCount(static_cast<int>(m_listeners.size()) + m_virtualCount);
    // A listener coming or going changes nothing of a pause.
    const bool paused = m_server.player() && m_server.player()->Status() == PlayerStatus::Paused;
    // Stopped takes precedence. Paused is chosen only when the server has a player whose status is
    // Paused.
    Q_EMIT statusPicture(!m_server.Active() ? StationPicture::Stopped
                         : paused           ? StationPicture::Paused
                                            : StationPicture::OnAir);
    // Built once per start: for the any-address it asks the system for the machine's addresses.
    const QString address = m_server.settings().IPADDR;
    // source is "address|port" while active and empty while stopped. Comparing it with the last
    // value limits the system address lookup to once per start.
    const QString source = m_server.Active() ? address + u'|' + QString::number(m_server.ServerPortReal()) : QString();
    if (source != m_urlSource) {
        m_urlSource = source;
        m_vars.StationURL = source.isEmpty()
                                ? QString()
                                : stationUrl(address, m_server.ServerPortReal(),
                                             isAnyAddress(address.trimmed()) ? machineAddresses() : QStringList());
    }
    Q_EMIT updated();
}

QString ListenerMonitor::streamAddress() const {
    // A trailing slash is appended. The result is empty while there is no URL.
    return m_vars.StationURL.isEmpty() ? QString() : m_vars.StationURL + u'/';
}

void ListenerMonitor::kick(const QString& client) {
    m_server.Kick(client);
}

void ListenerMonitor::kickAll() {
    m_server.KickAll();
}

void ListenerMonitor::reportNow() {
    // Sends the same sum as serverUpdate() without refreshing m_listeners first.
    m_site.SendListenerCount(static_cast<int>(m_listeners.size()) + m_virtualCount);
}
