#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <chrono>
#include <deque>
#include <map>

// Who may use the remote control: sessions opened by a login, each with a random token for its cookie and another
// that every form must carry; logins from an address that failed five times within a minute wait until that minute
// is over. Plain logic on the clock it is given. GUI thread.
class RemoteAccess {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kSessionLife = std::chrono::hours(8);
    static constexpr int kFreeFailures = 5;
    static constexpr std::chrono::seconds kFailureWindow = std::chrono::minutes(1);
    // Beyond these the oldest session, or the address with the oldest failure, is forgotten.
    static constexpr int kMostSessions = 32;
    static constexpr int kMostFailingAddresses = 1024;

    struct Session {
        QByteArray token;
        QByteArray formToken;
        Clock::time_point expires;
    };

    explicit RemoteAccess(std::chrono::seconds sessionLife = kSessionLife) : m_life(sessionLife) {}

    // Zero when a login from `address` may be checked now; else how long it must wait.
    std::chrono::seconds loginWait(const QString& address, Clock::time_point now);
    void loginFailed(const QString& address, Clock::time_point now);
    const Session& open(Clock::time_point now);
    // The live session of that cookie token, or none; an expired one is forgotten.
    const Session* session(const QByteArray& token, Clock::time_point now);
    void close(const QByteArray& token);
    // The password changed or the control was switched off: every session ends.
    void closeAll() { m_sessions.clear(); }

private:
    void forgetOldFailures(std::deque<Clock::time_point>& failures, Clock::time_point now) const;

    std::chrono::seconds m_life;
    std::map<QByteArray, Session> m_sessions;
    QHash<QString, std::deque<Clock::time_point>> m_failures;  // per address, oldest first
};
