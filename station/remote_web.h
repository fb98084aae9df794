#pragma once

#include <QString>

#include <functional>
#include <string>

#include "audio/engine/stream_server.h"
#include "station/remote_access.h"

class QUrlQuery;
class RemoteStation;

// The remote control's answers: the login form, the control page, and the forms that log in and out and send
// commands. It is off (every request "not found" with a page saying so) unless switched on with a password set.
// Every change is a POST that carries the session's form token; every command and every login is logged with the
// address it came from, never with the password. GUI thread.
class RemoteWeb {
public:
    using Log = std::function<void(const QString& text)>;

    RemoteWeb(RemoteStation& station, Log log, std::chrono::seconds sessionLife = RemoteAccess::kSessionLife);

    // On, and the stored hash of the password (empty: none set). A change of either ends every session.
    void configure(bool on, const QString& passwordHash);
    bool active() const { return m_on && !m_passwordHash.isEmpty(); }

    // The whole HTTP response to one request.
    std::string answer(const engine::StreamServer::WebRequest& request, RemoteAccess::Clock::time_point now);

private:
    std::string login(const engine::StreamServer::WebRequest& request, RemoteAccess::Clock::time_point now);
    QString command(const QString& action, const QUrlQuery& form);

    RemoteStation& m_station;
    Log m_log;
    RemoteAccess m_access;
    bool m_on = false;
    QString m_passwordHash;
};
