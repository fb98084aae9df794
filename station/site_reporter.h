#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <optional>

#include "services/http_get.h"

class Options;

// Tells the station's web site what is on air and how many listen: GET requests under the base address of the
// option "Хост:". One request at a time, each on a new connection; the program never waits for them and their
// failures stay silent. Whatever the site does, it costs little: while a request is out only the latest track
// report and the latest count wait (a track first), counts go out at most once a second, an answer's body is
// cut off after a few kilobytes, and so is a header, a request ends after its time limits (idle and overall, the
// latter from the first byte whatever the site sends), and redirects are followed a few hops only. With no host
// set nothing is sent. GUI thread.
class SiteReporter : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kIdleLimit{10000};
    static constexpr std::chrono::milliseconds kOverallLimit{20000};
    static constexpr std::chrono::milliseconds kCountInterval{1000};
    static constexpr qint64 kMostBodyBytes = 16 * 1024;
    static constexpr qint64 kMostHeaderBytes = 32 * 1024;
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
    HttpGet m_http;
    QUrl m_sentUrl;
    std::chrono::milliseconds m_idleLimit = kIdleLimit;
    std::chrono::milliseconds m_overallLimit = kOverallLimit;
    std::optional<QUrl> m_track;  // waiting: the latest of each kind
    std::optional<QUrl> m_count;
    QElapsedTimer m_sinceCount;  // since the last count went out; invalid before the first
    QTimer m_countTimer;         // wakes a waiting count when its second is over
};
