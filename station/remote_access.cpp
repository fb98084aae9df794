/*
 * Keeps login sessions in a map keyed by their cookie token, and failed logins per address in a
 * deque, oldest first. Every call takes the current time from its caller, and each deque is
 * trimmed by forgetOldFailures against that time before it is read or grown.
 */
#include "station/remote_access.h"

#include <algorithm>

#include "services/secrets.h"

namespace {
constexpr int kTokenBytes = 32;
}

void RemoteAccess::forgetOldFailures(std::deque<Clock::time_point>& failures, Clock::time_point now) const {
    while (!failures.empty() && now - failures.front() >= kFailureWindow)
        failures.pop_front();
}

std::chrono::seconds RemoteAccess::loginWait(const QString& address, Clock::time_point now) {
    const auto found = m_failures.find(address);
    if (found == m_failures.end())
        return {};
    forgetOldFailures(*found, now);
    if (static_cast<int>(found->size()) < kFreeFailures)
        return {};
    // Free again once the oldest of the last five failures is a minute old.
    const auto until = (*found)[found->size() - kFreeFailures] + kFailureWindow;
    // Example: failures at 0, 10, 20, 30 and 40 seconds with now at 45 give until 60 and a wait of
    // 15 seconds; the wait is never under one second.
    return std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(until - now));
}

void RemoteAccess::loginFailed(const QString& address, Clock::time_point now) {
    // A new address while the table is full first drops the addresses whose failures have all aged
    // out; if none did, one entry is removed to make room.
    if (m_failures.size() >= kMostFailingAddresses && !m_failures.contains(address)) {
        for (auto it = m_failures.begin(); it != m_failures.end();) {
            forgetOldFailures(*it, now);
            it = it->empty() ? m_failures.erase(it) : std::next(it);
        }
        if (m_failures.size() >= kMostFailingAddresses)
            m_failures.erase(m_failures.begin());
    }
    auto& failures = m_failures[address];
    forgetOldFailures(failures, now);
    failures.push_back(now);
}

const RemoteAccess::Session& RemoteAccess::open(Clock::time_point now) {
    // At the limit, the session that expires first is dropped before the new one is made.
    if (static_cast<int>(m_sessions.size()) >= kMostSessions) {
        const auto oldest = std::min_element(m_sessions.begin(), m_sessions.end(), [](const auto& a, const auto& b) {
            return a.second.expires < b.second.expires;
        });
        m_sessions.erase(oldest);
    }
    Session session{randomToken(kTokenBytes), randomToken(kTokenBytes), now + m_life};
    // The key is copied before the session is moved into the map.
    const QByteArray token = session.token;
    return m_sessions.emplace(token, std::move(session)).first->second;
}

const RemoteAccess::Session* RemoteAccess::session(const QByteArray& token, Clock::time_point now) {
    const auto found = m_sessions.find(token);
    if (found == m_sessions.end())
        return nullptr;
    // An expired session is erased when it is looked up.
    if (now >= found->second.expires) {
        m_sessions.erase(found);
        return nullptr;
    }
    return &found->second;
}

void RemoteAccess::close(const QByteArray& token) {
    m_sessions.erase(token);
}
