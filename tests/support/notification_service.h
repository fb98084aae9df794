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
        // Output may come in pieces: wait for the whole line.
        for (int i = 0; i < 100 && !m_process.canReadLine(); ++i)
            m_process.waitForReadyRead(100);
        ready = m_process.readLine().trimmed() == "ready";
    }
    ~NotificationService() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    QList<QJsonObject> received() {
        // Reads the pipe itself: the event loop's notice of new output can lag behind the reply on the bus.
        if (!m_process.canReadLine())
            m_process.waitForReadyRead(20);
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (!line.isEmpty())
                m_received << QJsonDocument::fromJson(line).object();
        }
        return m_received;
    }

    bool ready = false;

private:
    QProcess m_process;
    QList<QJsonObject> m_received;
};
