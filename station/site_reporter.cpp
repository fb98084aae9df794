/*
 * Queues site reports and sends them one at a time through a single HttpGet. The two Send methods
 * only replace the waiting URL of their kind and call sendNext, which returns while a request
 * runs. The finished handler calls sendNext again, so reports that came meanwhile go out after it,
 * a track first. A single-shot timer spaces counts at least kCountInterval apart.
 */
#include "station/site_reporter.h"

#include <utility>

#include "services/options.h"

using namespace Qt::StringLiterals;

SiteReporter::SiteReporter(Options& options, QObject* parent) : QObject(parent), m_options(options) {
    m_countTimer.setSingleShot(true);
    // The answer itself is never looked at.
    connect(&m_http, &HttpGet::finished, this, [this] {
        Q_EMIT requestFinished(m_sentUrl);
        sendNext();
    });
    connect(&m_countTimer, &QTimer::timeout, this, &SiteReporter::sendNext);
}

QByteArray SiteReporter::encodeQueryValue(const QString& text) {
    return text.toUtf8().toPercentEncoding();
}

void SiteReporter::setTimeLimits(std::chrono::milliseconds idle, std::chrono::milliseconds overall) {
    m_idleLimit = idle;
    m_overallLimit = overall;
}

void SiteReporter::SendTrackInfo(const QString& artist, const QString& title) {
    // Track reports need both the integration and the on-site track switch; counts check only
    // their own switch.
    if (!m_options.flag(Opt::chUseIntegration) || !m_options.flag(Opt::chShowID3InfoOnSite))
        return;
    if (auto url = siteUrl("fileinfo.php?artist=" + encodeQueryValue(artist) + "&title=" + encodeQueryValue(title))) {
        m_track = std::move(url);
        sendNext();
    }
}

void SiteReporter::SendListenerCount(int count) {
    if (!m_options.flag(Opt::chShowListenCountOnSite))
        return;
    if (auto url = siteUrl("status.php?listencount=" + QByteArray::number(count))) {
        m_count = std::move(url);
        sendNext();
    }
}

std::optional<QUrl> SiteReporter::siteUrl(const QByteArray& pathAndQuery) const {
    // The host text and the path are joined with nothing between them.
    const QUrl url = QUrl::fromEncoded(m_options.text(Opt::eIntegrationHost).toUtf8() + pathAndQuery);
    // Only web addresses are asked; anything else in the option is a typing error, not a request.
    if (!url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s))
        return std::nullopt;
    return url;
}

void SiteReporter::sendNext() {
    if (m_http.running())
        return;
    if (m_track) {
        // std::exchange sends the waiting track and clears it in one step.
        send(*std::exchange(m_track, std::nullopt));
        return;
    }
    if (!m_count)
        return;
    // Before the first count the timer is invalid and the wait counts as a whole interval, so the
    // first count goes at once.
    const auto since =
        std::chrono::milliseconds(m_sinceCount.isValid() ? m_sinceCount.elapsed() : kCountInterval.count());
    // A count 300 ms after the last one starts the timer for 700 ms; newer counts meanwhile
    // replace m_count and leave the timer running.
    if (since < kCountInterval) {
        // Churn and refusals merge into the count that goes out when the second is over.
        if (!m_countTimer.isActive())
            m_countTimer.start(kCountInterval - since);
        return;
    }
    m_sinceCount.start();
    send(*std::exchange(m_count, std::nullopt));
}

void SiteReporter::send(const QUrl& url) {
    m_sentUrl = url;
    HttpLimits limits;
    // The idle limit bounds both connecting and the silence between bytes.
    limits.connect = m_idleLimit;
    limits.idle = m_idleLimit;
    limits.overall = m_overallLimit;
    limits.mostHeaderBytes = kMostHeaderBytes;
    limits.mostBodyBytes = kMostBodyBytes;
    limits.mostRedirects = kMostRedirects;
    m_http.start(url, limits);
}
