#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <deque>

class Options;
class QNetworkAccessManager;

// Tells the station's web site what is on air and how many listen: GET requests under the base address of the
// option "Хост:". Requests go out one after the other in the order they were made, each on a new connection with
// a 10 s limit; the program never waits for them and their failures stay silent. GUI thread.
class SiteReporter : public QObject {
    Q_OBJECT
public:
    explicit SiteReporter(Options& options, QObject* parent = nullptr);

    void SendTrackInfo(const QString& artist, const QString& title);
    void SendListenerCount(int count);

    // Percent-encodes UTF-8 text, escaping everything but letters, digits, "-", ".", "_" and "~".
    static QByteArray encodeQueryValue(const QString& text);

Q_SIGNALS:
    // A request has been answered or has failed (for tests and diagnostics).
    void requestFinished(const QUrl& url);

private:
    void enqueue(const QByteArray& pathAndQuery);
    void sendNext();

    Options& m_options;
    QNetworkAccessManager* m_network;
    std::deque<QUrl> m_queue;
    bool m_busy = false;
};
