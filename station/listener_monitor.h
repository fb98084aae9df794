#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "audio/bass_simple_server.h"
#include "station/repeated_events.h"
#include "station/station_picture.h"

class EventLog;
class SiteReporter;
struct StationVars;

// The address listeners tune in to, "http://address:port", for a server listening on `listenAddress`: the
// address as typed (blanks trimmed, IPv6 in brackets), or for the any-address ("0.0.0.0", "::") the machine's
// first real one of `machineAddresses`, else this computer's own.
QString stationUrl(const QString& listenAddress, quint32 port, const QStringList& machineAddresses);

// Keeps the operator informed about listeners: every listener the server says came or went is logged (repeats
// from one address merged); at every update of the stream server it mirrors the server's list, logs the first
// listener that came or went otherwise (a kick), keeps the peak, reports the count to the site, and rebuilds the
// stream's address (empty while the stream is off). GUI thread.
class ListenerMonitor : public QObject {
    Q_OBJECT
public:
    ListenerMonitor(TBassSimpleServer& server, StationVars& vars, EventLog& log, SiteReporter& site,
                    QObject* parent = nullptr);

    void serverUpdate();

    const QStringList& listeners() const { return m_listeners; }
    // The address listeners tune in to, "http://address:port/"; empty while the stream is off.
    QString streamAddress() const;
    // The number added to every report ("Накрутка:").
    int virtualCount() const { return m_virtualCount; }
    void setVirtualCount(int count) { m_virtualCount = count; }

    void kick(const QString& client);
    void kickAll();
    // "Отправить кол-во слушателей на сайт".
    void reportNow();

Q_SIGNALS:
    // The list, the count, the peak or the server's state changed: windows show them anew.
    void updated();
    // The station's status picture: 0 on air, 2 stopped.
    void statusPicture(StationPicture picture);

private:
    void listenersChanged(const QList<TBassSimpleServer::ListenerChange>& changes, int mostAtOnce);
    void logArrival(const QString& client);
    void logDeparture(const QString& client);

    TBassSimpleServer& m_server;
    StationVars& m_vars;
    EventLog& m_log;
    SiteReporter& m_site;
    RepeatedEvents m_events;  // comings and goings, repeats from one address merged
    QStringList m_listeners;
    int m_virtualCount = 1;
    QString m_urlSource;  // the address and port StationURL was built for; empty while the stream is off
};
