#include "station/site_reporter.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "services/options.h"

using namespace Qt::StringLiterals;

namespace {
constexpr int kRequestTimeoutMs = 10000;
}

SiteReporter::SiteReporter(Options& options, QObject* parent)
    : QObject(parent), m_options(options), m_network(new QNetworkAccessManager(this)) {}

QByteArray SiteReporter::encodeQueryValue(const QString& text) {
    return text.toUtf8().toPercentEncoding();
}

void SiteReporter::SendTrackInfo(const QString& artist, const QString& title) {
    if (!m_options.flag(Opt::chUseIntegration) || !m_options.flag(Opt::chShowID3InfoOnSite))
        return;
    enqueue("fileinfo.php?artist=" + encodeQueryValue(artist) + "&title=" + encodeQueryValue(title));
}

void SiteReporter::SendListenerCount(int count) {
    if (!m_options.flag(Opt::chShowListenCountOnSite))
        return;
    enqueue("status.php?listencount=" + QByteArray::number(count));
}

void SiteReporter::enqueue(const QByteArray& pathAndQuery) {
    const QUrl url = QUrl::fromEncoded(m_options.text(Opt::eIntegrationHost).toUtf8() + pathAndQuery);
    // Only web addresses are asked; anything else in the option is a typing error, not a request.
    if (!url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s))
        return;
    m_queue.push_back(url);
    sendNext();
}

void SiteReporter::sendNext() {
    if (m_busy || m_queue.empty())
        return;
    const QUrl url = m_queue.front();
    m_queue.pop_front();
    QNetworkRequest request(url);
    request.setTransferTimeout(kRequestTimeoutMs);
    request.setRawHeader("Connection", "close");
    m_busy = true;
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        m_busy = false;
        Q_EMIT requestFinished(url);
        sendNext();
    });
}
