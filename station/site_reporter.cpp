#include "station/site_reporter.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <utility>

#include "services/options.h"

using namespace Qt::StringLiterals;

SiteReporter::SiteReporter(Options& options, QObject* parent)
    : QObject(parent), m_options(options), m_network(new QNetworkAccessManager(this)) {
    m_countTimer.setSingleShot(true);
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
    const QUrl url = QUrl::fromEncoded(m_options.text(Opt::eIntegrationHost).toUtf8() + pathAndQuery);
    // Only web addresses are asked; anything else in the option is a typing error, not a request.
    if (!url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s))
        return std::nullopt;
    return url;
}

void SiteReporter::sendNext() {
    if (m_busy)
        return;
    if (m_track) {
        send(*std::exchange(m_track, std::nullopt));
        return;
    }
    if (!m_count)
        return;
    const auto since =
        std::chrono::milliseconds(m_sinceCount.isValid() ? m_sinceCount.elapsed() : kCountInterval.count());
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
    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(m_idleLimit.count()));
    request.setMaximumRedirectsAllowed(kMostRedirects);
    request.setRawHeader("Connection", "close");
    m_busy = true;
    QNetworkReply* reply = m_network->get(request);
    reply->setReadBufferSize(kMostBodyBytes);
    // The answer is never read: its body is dropped as it arrives, and one that goes on and on is cut off.
    connect(reply, &QIODevice::readyRead, reply, [reply, bodyBytes = qint64{0}]() mutable {
        bodyBytes += reply->skip(reply->bytesAvailable());
        if (bodyBytes > kMostBodyBytes)
            reply->abort();
    });
    QTimer::singleShot(m_overallLimit, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        m_busy = false;
        Q_EMIT requestFinished(url);
        sendNext();
    });
}
