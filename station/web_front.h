#pragma once

#include <QObject>

#include <memory>
#include <mutex>

#include "station/remote_web.h"

class EventLog;
class Options;
class RemoteStation;
class TBassSimpleServer;

// The station's web side on the listener server: the listener page while its option is on, and the remote control
// while it is on and has a password. Requests reach the GUI thread in order and are answered from there; the
// options apply as they change. GUI thread.
class WebFront : public QObject {
    Q_OBJECT
public:
    WebFront(TBassSimpleServer& server, Options& options, RemoteStation& station, EventLog& log,
             QObject* parent = nullptr);
    ~WebFront() override;

private:
    // Server threads hand requests over through it; it forgets this object as it goes.
    struct Gate {
        std::mutex mutex;
        WebFront* front = nullptr;
    };

    void applyOptions();

    TBassSimpleServer& m_server;
    Options& m_options;
    RemoteWeb m_web;
    std::shared_ptr<Gate> m_gate;
};
