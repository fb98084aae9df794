#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

// The test's own desktop notification service on a given bus; the notifications it was asked to show, as JSON.
// Debian's own python has the D-Bus bindings.
class NotificationService {
public:
    explicit NotificationService(const QString& busAddress) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(MARVOLIN_TESTS_DIR "/support/notifyd_stub.py"), busAddress});
        ready = m_process.waitForReadyRead(10000) && m_process.readLine().trimmed() == "ready";
    }
    ~NotificationService() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    QList<QJsonObject> received() {
        while (m_process.canReadLine())
            m_received << QJsonDocument::fromJson(m_process.readLine()).object();
        return m_received;
    }

    bool ready = false;

private:
    QProcess m_process;
    QList<QJsonObject> m_received;
};
