#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

// What one GET may cost at most, whatever the server does.
struct HttpLimits {
    std::chrono::milliseconds connect{5000};
    std::chrono::milliseconds idle{10000};     // no byte at all for this long ends it (whole seconds)
    std::chrono::milliseconds overall{20000};  // from the start, header and body alike
    qint64 mostHeaderBytes = 32 * 1024;        // all header lines of all hops together
    qint64 mostBodyBytes = 64 * 1024;
    long mostRedirects = 3;
};

struct HttpReply {
    bool ok = false;  // a whole answer within the limits, with a status below 400
    int status = 0;   // 0 when no status line came
    QByteArray body;  // what came of the body, at most mostBodyBytes
    QString error;    // why not ok, for logs
};

// One GET at a time of an http or https address, on a worker thread of its own, so a server that never answers,
// never ends its header or never ends its body costs the caller nothing and the request at most its limits. The
// reply arrives as `finished` on the object's thread. No proxy, no cookies, no compression. GUI thread.
class HttpGet : public QObject {
    Q_OBJECT
public:
    explicit HttpGet(QObject* parent = nullptr);
    // Cancels a running request and waits for its worker, which notices within a fraction of a second.
    ~HttpGet() override;
    HttpGet(const HttpGet&) = delete;
    HttpGet& operator=(const HttpGet&) = delete;

    // False (and no `finished`) while a request runs, or when the address is not an http or https one.
    bool start(const QUrl& url, const HttpLimits& limits);
    bool running() const { return m_running; }

Q_SIGNALS:
    void finished(const HttpReply& reply);

private:
    void stopWorker();

    std::thread m_worker;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    bool m_running = false;
};
