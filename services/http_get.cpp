/*
 * Runs one libcurl GET per start() on a worker thread. fetch() sets up an easy handle whose
 * header, body and progress callbacks share a Transfer that enforces the byte limits and the
 * cancel flag, then turns the outcome into an HttpReply. The worker posts the reply to the
 * object's thread, which joins the worker, clears m_running and emits finished. stopWorker() sets
 * the shared cancel flag and joins, from the destructor or before a new start.
 */
#include "services/http_get.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "services/gui_post.h"

using namespace Qt::StringLiterals;

namespace {

// State shared by the three callbacks of one transfer; the limits and the cancel flag belong to
// fetch's caller, and the two flags record which limit ended the transfer so fetch can name it.
struct Transfer {
    const HttpLimits& limits;
    const std::atomic<bool>& cancel;
    qint64 headerBytes = 0;
    QByteArray body;
    bool headerTooLong = false;
    bool bodyTooLong = false;
};

size_t onHeader(char*, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    // headerBytes is never reset, so the header lines of every redirect hop count against one
    // budget.
    transfer->headerBytes += static_cast<qint64>(size * count);
    if (transfer->headerBytes > transfer->limits.mostHeaderBytes) {
        transfer->headerTooLong = true;
        return 0;  // ends the transfer
    }
    return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    const auto bytes = static_cast<qint64>(size * count);
    // Checked before appending, so the body never passes mostBodyBytes: with a 64 KiB limit and 60
    // KiB held, an 8 KiB chunk is refused whole and the reply keeps the 60 KiB. Returning fewer
    // bytes than given makes libcurl abort the transfer.
    if (transfer->body.size() + bytes > transfer->limits.mostBodyBytes) {
        transfer->bodyTooLong = true;
        return 0;
    }
    transfer->body.append(data, bytes);
    return size * count;
}

int onProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return aborts the transfer; libcurl calls this even while no data arrives, which
    // is how a cancel is noticed during a stall.
    return static_cast<Transfer*>(context)->cancel.load() ? 1 : 0;
}

HttpReply fetch(const QByteArray& url, const HttpLimits& limits, const std::atomic<bool>& cancel) {
    HttpReply reply;
    CURL* handle = curl_easy_init();
    if (!handle) {
        reply.error = u"libcurl не запустился"_s;
        return reply;
    }
    Transfer transfer{limits, cancel, 0, {}, false, false};
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, limits.mostRedirects);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.overall.count()));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                     std::max(1L, static_cast<long>(std::chrono::ceil<std::chrono::seconds>(limits.idle).count())));
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // required with threads
    curl_easy_setopt(handle, CURLOPT_PROXY, "");     // the station talks to the site itself
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Marvolin");
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    const CURLcode result = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(handle);

    reply.status = static_cast<int>(status);
    reply.body = std::move(transfer.body);
    // Status 0 (no status line) is never ok even when perform succeeded. Limit breaches are named
    // before curl's own message, since they also make perform fail.
    reply.ok = result == CURLE_OK && status > 0 && status < 400;
    if (transfer.headerTooLong)
        reply.error = u"Заголовок ответа длиннее "_s + QString::number(limits.mostHeaderBytes) + u" байт"_s;
    else if (transfer.bodyTooLong)
        reply.error = u"Ответ длиннее "_s + QString::number(limits.mostBodyBytes) + u" байт"_s;
    else if (result != CURLE_OK)
        reply.error = QString::fromUtf8(curl_easy_strerror(result));
    else if (!reply.ok)
        reply.error = u"Ответ сервера "_s + QString::number(status);
    return reply;
}

}  // namespace

HttpGet::HttpGet(QObject* parent) : QObject(parent) {
    // Once per process, before any worker runs; never undone, as workers may outlive any one owner.
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpGet::~HttpGet() {
    stopWorker();
}

void HttpGet::stopWorker() {
    if (m_cancel)
        *m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
    m_cancel.reset();
}

bool HttpGet::start(const QUrl& url, const HttpLimits& limits) {
    if (m_running || !url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s))
        return false;
    stopWorker();
    m_running = true;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    // The cancel flag is captured as its own shared_ptr, so it outlives the reset in stopWorker
    // while the worker still reads it.
    m_worker = std::thread([this, address = url.toEncoded(), limits, cancel = m_cancel] {
        HttpReply reply = fetch(address, limits, *cancel);
        // Runs only while this object lives: its destructor waits for this thread first.
        postToGui(this, [this, reply = std::move(reply)] {
            // Joins the worker that posted this call; posting was its last step.
            stopWorker();
            m_running = false;
            Q_EMIT finished(reply);
        });
    });
    return true;
}
