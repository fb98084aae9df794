#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <optional>

class Options;
class QNetworkAccessManager;

// Tells the station's web site what is on air and how many listen: GET requests under the base address of the
// option "Хост:". One request at a time, each on a new connection; the program never waits for them and their
// failures stay silent. Whatever the site does, it costs little: while a request is out only the latest track
// report and the latest count wait (a track first), counts go out at most once a second, an answer's body is
// thrown away as it comes and cut off after a few kilobytes, a request ends after its time limits (idle and
// overall), and redirects are followed a few hops only. GUI thread.
class SiteReporter : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kIdleLimit{10000};
    static constexpr std::chrono::milliseconds kOverallLimit{20000};
    static constexpr std::chrono::milliseconds kCountInterval{1000};
    static constexpr qint64 kMostBodyBytes = 16 * 1024;
    static constexpr int kMostRedirects = 3;

    explicit SiteReporter(Options& options, QObject* parent = nullptr);

    void SendTrackInfo(const QString& artist, const QString& title);
    void SendListenerCount(int count);

    // Percent-encodes UTF-8 text, escaping everything but letters, digits, "-", ".", "_" and "~".
    static QByteArray encodeQueryValue(const QString& text);

    // Shorter limits, for tests of a site that never finishes its answer.
    void setTimeLimits(std::chrono::milliseconds idle, std::chrono::milliseconds overall);

Q_SIGNALS:
    // A request has been answered or has failed (for tests and diagnostics).
    void requestFinished(const QUrl& url);

private:
    std::optional<QUrl> siteUrl(const QByteArray& pathAndQuery) const;
    void sendNext();
    void send(const QUrl& url);

    Options& m_options;
    QNetworkAccessManager* m_network;
    std::chrono::milliseconds m_idleLimit = kIdleLimit;
    std::chrono::milliseconds m_overallLimit = kOverallLimit;
    bool m_busy = false;
    std::optional<QUrl> m_track;  // waiting: the latest of each kind
    std::optional<QUrl> m_count;
    QElapsedTimer m_sinceCount;  // since the last count went out; invalid before the first
    QTimer m_countTimer;         // wakes a waiting count when its second is over
};
