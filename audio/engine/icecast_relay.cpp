/*
 * Keeps one Icecast source connection alive on a private asio thread and feeds it the encoder's
 * bytes. start() creates a fresh io_context and posts attempt(), which opens a connection through
 * open(). On a 200 answer, attempt() marks it connected, sends the title and watches for the
 * connection to end. push() appends to m_pending under m_mutex and posts at most one flush(),
 * which swaps the queue into the connection's send buffer and writes it, repeating until the queue
 * is empty. Every failure goes through fail(), which closes the connection, raises the events and
 * arms m_retry for the next attempt(). Handlers return early when their connection is no longer
 * m_connection, so callbacks from a closed or replaced connection change nothing.
 */
#include "audio/engine/icecast_relay.h"

#include "audio/engine/close_on_exec.h"
#include "audio/engine/listener_protocol.h"

#include <asio.hpp>

#include <cctype>
#include <istream>

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <thread>

namespace engine {

namespace {

// For the connection and the server's answer.
constexpr auto kAnswerTime = std::chrono::seconds(10);

// CR and LF become spaces, so a setting cannot end its header line and start another.
std::string oneLine(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return text;
}

// '/' is left as is so a mount keeps its path form. Every other byte outside the unreserved set is
// encoded one byte at a time, so "/my mount" becomes "/my%20mount" and each byte of a UTF-8
// character gets its own %XX.
std::string percentEncoded(const std::string& text) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

std::string authorization(const IcecastRelay::Settings& settings) {
    // The credentials are sent as base64 of "user:password" and appear in no event text.
    return "Authorization: Basic " + base64(settings.user + ":" + settings.password) + "\r\n";
}

std::string hostHeader(const IcecastRelay::Settings& settings) {
    return "Host: " + oneLine(settings.host) + ":" + std::to_string(settings.port) + "\r\n";
}

}  // namespace

// Three input bytes make four digits, and a short last group is padded with '='. Example: "ab"
// packs into 0x616200, which gives "YWI=".
std::string base64(const std::string& bytes) {
    constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t n = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            n |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size())
            n |= static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

std::string icecastSourceRequest(const IcecastRelay::Settings& settings) {
    // The mount is percent-encoded and the free-text values pass through oneLine(), so none of
    // them can break the header block.
    return "PUT " + percentEncoded(settings.mount) + " HTTP/1.1\r\n" + hostHeader(settings) + authorization(settings) +
           "User-Agent: Marvolin\r\n"
           "Content-Type: audio/mpeg\r\n"
           "ice-name: " +
           oneLine(settings.name) + "\r\nice-genre: " + oneLine(settings.genre) +
           "\r\nice-description: " + oneLine(settings.description) +
           "\r\nice-bitrate: " + std::to_string(settings.bitrateKbps) + "\r\nice-public: 0\r\n\r\n";
}

std::string icecastMetadataRequest(const IcecastRelay::Settings& settings, const std::string& utf8Title) {
    // The title is first stripped of control characters by printableTitle() and then
    // percent-encoded, so "Rock & Roll" goes out as "Rock%20%26%20Roll" and cannot end the song
    // parameter.
    return "GET /admin/metadata?mode=updinfo&charset=UTF-8&mount=" + percentEncoded(settings.mount) +
           "&song=" + percentEncoded(printableTitle(utf8Title)) + " HTTP/1.0\r\n" + hostHeader(settings) +
           authorization(settings) + "User-Agent: Marvolin\r\n\r\n";
}

class IcecastRelay::Impl {
public:
    explicit Impl(Events events) : m_events(std::move(events)) {}
    ~Impl() { stop(); }

    void start(const Settings& settings) {
        // Restarting tears down any previous loop and thread first, so only one relay thread
        // exists at a time.
        stop();
        m_settings = settings;
        {
            // m_io is assigned under the mutex because push() and setTitle() read it under the
            // same lock from other threads.
            std::lock_guard lock(m_mutex);
            m_io = std::make_unique<asio::io_context>();
        }
        // The work guard keeps run() from returning while no operation is pending.
        m_work = std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(m_io->get_executor());
        m_retry = std::make_unique<asio::steady_timer>(*m_io);
        m_pauseSeconds = kFirstPauseSeconds;
        // attempt() is posted before the thread starts, so it is the first handler that run()
        // executes.
        asio::post(*m_io, [this] { attempt(); });
        m_thread = std::thread([this] { m_io->run(); });
    }

    void stop() {
        if (!m_io)
            return;
        m_io->stop();
        // Once the thread has joined, no handler can run, so the relay-thread-only members below
        // can be reset without the lock.
        m_thread.join();
        m_connection.reset();
        m_retry.reset();
        m_work.reset();
        {
            std::lock_guard lock(m_mutex);
            m_connected = false;
            m_pending.clear();
            // A flush posted to the stopped loop never ran: left set, it would keep the next run mute.
            m_flushPosted = false;
        }
        // The context is moved out under the lock so push() and setTitle() see null and stop
        // posting. It is destroyed with its unrun handlers when `io` goes out of scope, after the
        // lock has been released.
        std::unique_ptr<asio::io_context> io;
        {
            std::lock_guard lock(m_mutex);
            io = std::move(m_io);
        }
    }

    void push(const uint8_t* bytes, size_t count) {
        std::lock_guard lock(m_mutex);
        // Bytes that arrive while no connection carries the stream are dropped, not queued.
        if (!m_connected || !m_io)
            return;
        m_pending.insert(m_pending.end(), bytes, bytes + count);
        // At most one flush() is queued at a time. Later pushes only grow m_pending, and that
        // flush() takes all of it.
        if (!m_flushPosted) {
            m_flushPosted = true;
            asio::post(*m_io, [this] { flush(); });
        }
    }

    void setTitle(const std::string& title) {
        std::lock_guard lock(m_mutex);
        // The title is kept even when nothing is connected, so that connected() can send it once a
        // connection is accepted.
        m_title = title;
        if (m_io)
            asio::post(*m_io, [this] { sendTitle(); });
    }

private:
    struct Connection {
        explicit Connection(asio::io_context& io) : socket(io), resolver(io), timer(io) {}
        asio::ip::tcp::socket socket;
        asio::ip::tcp::resolver resolver;
        asio::steady_timer timer;
        std::string request;
        asio::streambuf answer;
        std::array<char, 512> readBuffer{};
        std::vector<uint8_t> sending;
        bool writing = false;
    };
    using ConnectionPtr = std::shared_ptr<Connection>;

    // Resolves, connects and sends `request`; `answered` gets the status line once the server's headers came.
    // A connection that gets no answer in time is closed, which fails it.
    template <typename Answered, typename Failed>
    void open(const ConnectionPtr& c, Answered answered, Failed failed) {
        // One timer covers resolving, connecting, writing the request and reading the headers, not
        // each step.
        c->timer.expires_after(kAnswerTime);
        c->timer.async_wait([c](const asio::error_code& e) {
            if (!e) {
                asio::error_code ignored;
                // Cancelling the resolver or closing the socket makes whichever step is pending
                // end with an error, so the chain calls `failed`.
                c->resolver.cancel();
                c->socket.close(ignored);
            }
        });
        c->resolver.async_resolve(
            m_settings.host, std::to_string(m_settings.port),
            [c, answered, failed](const asio::error_code& e, const asio::ip::tcp::resolver::results_type& results) {
                if (e)
                    return failed("адрес не найден: " + e.message());
                asio::async_connect(c->socket, results,
                                    [c, answered, failed](const asio::error_code& e2, const asio::ip::tcp::endpoint&) {
                                        if (e2)
                                            return failed(e2.message());
                                        closeOnExec(c->socket.native_handle());
                                        asio::async_write(
                                            c->socket, asio::buffer(c->request),
                                            [c, answered, failed](const asio::error_code& e3, size_t) {
                                                if (e3)
                                                    return failed(e3.message());
                                                // The streambuf may also hold bytes past the blank
                                                // line; only the first line, the status line, is
                                                // used.
                                                asio::async_read_until(
                                                    c->socket, c->answer, "\r\n\r\n",
                                                    [c, answered, failed](const asio::error_code& e4, size_t) {
                                                        if (e4)
                                                            return failed(e4.message());
                                                        // The deadline is cancelled once the headers have
                                                        // come, so an accepted source connection is not
                                                        // closed after kAnswerTime.
                                                        c->timer.cancel();
                                                        std::istream in(&c->answer);
                                                        std::string line;
                                                        std::getline(in, line);
                                                        if (!line.empty() && line.back() == '\r')
                                                            line.pop_back();
                                                        answered(line);
                                                    });
                                            });
                                    });
            });
    }

    void attempt() {
        // Each attempt gets a new Connection, and m_connection is replaced before opening so the
        // handlers' stale check compares against it.
        auto c = std::make_shared<Connection>(*m_io);
        c->request = icecastSourceRequest(m_settings);
        m_connection = c;
        open(
            c,
            [this, c](const std::string& statusLine) {
                if (c != m_connection)
                    return;
                const size_t space = statusLine.find(' ');
                // Example: "HTTP/1.1 200 OK" has its first space at 8, so the code read is "200".
                // A line without a space gives an empty code, which counts as refused.
                const std::string code = space == std::string::npos ? std::string() : statusLine.substr(space + 1, 3);
                if (code != "200") {
                    fail(Event::Kind::Refused, oneLine(statusLine));
                    return;
                }
                connected(c);
            },
            [this, c](const std::string& cause) {
                if (c == m_connection)
                    fail(Event::Kind::Failed, cause);
            });
    }

    void connected(const ConnectionPtr& c) {
        // A connection the server accepted resets the pause, so the next failure waits
        // kFirstPauseSeconds again.
        m_pauseSeconds = kFirstPauseSeconds;
        {
            std::lock_guard lock(m_mutex);
            m_connected = true;
            m_pending.clear();
        }
        m_events({Event::Kind::Connected, m_settings.mount, 0});
        // The title is sent again on every (re)connect, since the server's mount has no title for
        // a new source.
        sendTitle();
        watch(c);
    }

    // A source sends and the server stays silent: a read that ends means the connection went.
    void watch(const ConnectionPtr& c) {
        // Whatever the server sends is read into readBuffer and ignored; only the read ending, by
        // EOF or error, matters.
        c->socket.async_read_some(asio::buffer(c->readBuffer), [this, c](const asio::error_code& e, size_t) {
            if (c != m_connection)
                return;
            if (e)
                fail(Event::Kind::Dropped,
                     e == asio::error::eof ? std::string("сервер закрыл соединение") : e.message());
            else
                watch(c);
        });
    }

    void flush() {
        const ConnectionPtr c = m_connection;
        bool tooMuch = false;
        {
            std::lock_guard lock(m_mutex);
            // The flag is cleared first, so a push() after this point posts a new flush().
            m_flushPosted = false;
            // While a write is in flight, its completion handler calls flush() again and picks up
            // what accumulated.
            if (!c || !m_connected || c->writing || m_pending.empty())
                return;
            // Example: with kMostQueuedBytes at 1 MiB, a server that falls behind until more than
            // 1048576 bytes wait gets its connection dropped.
            tooMuch = m_pending.size() > kMostQueuedBytes;
            c->sending.swap(m_pending);
            // After the swap, m_pending holds the previous send buffer, whose bytes were already
            // written.
            m_pending.clear();
        }
        if (tooMuch) {
            fail(Event::Kind::Dropped, "сервер не успевает принимать поток");
            return;
        }
        // `sending` must stay untouched until async_write completes, and `writing` keeps other
        // flush() calls from reusing it meanwhile.
        c->writing = true;
        asio::async_write(c->socket, asio::buffer(c->sending), [this, c](const asio::error_code& e, size_t) {
            // The flag is cleared before the stale check, so a replaced connection is also left
            // not writing.
            c->writing = false;
            if (c != m_connection)
                return;
            if (e) {
                fail(Event::Kind::Dropped, e.message());
                return;
            }
            flush();
        });
    }

    void fail(Event::Kind kind, const std::string& cause) {
        if (m_connection) {
            asio::error_code ignored;
            m_connection->timer.cancel();
            // Closing the socket makes pending operations on it complete with an error. Their
            // handlers find m_connection reset and return without calling fail() again.
            m_connection->socket.close(ignored);
            m_connection.reset();
        }
        {
            std::lock_guard lock(m_mutex);
            m_connected = false;
            m_pending.clear();
        }
        m_events({kind, cause, 0});
        const int pause = m_pauseSeconds;
        // Pauses run 1, 2, 4, 8, 16, 32, then 60 seconds for every later failure, until
        // connected() resets them.
        m_pauseSeconds = std::min(m_pauseSeconds * 2, kLongestPauseSeconds);
        // The Retrying event carries the pause about to be waited, not the doubled one.
        m_events({Event::Kind::Retrying, std::string(), pause});
        m_retry->expires_after(std::chrono::seconds(pause));
        m_retry->async_wait([this](const asio::error_code& e) {
            // A cancelled wait does not start an attempt.
            if (!e)
                attempt();
        });
    }

    // The title goes on a connection of its own; its answer is not waited for by anything.
    void sendTitle() {
        std::string title;
        {
            std::lock_guard lock(m_mutex);
            if (!m_connected)
                return;
            title = m_title;
        }
        // This Connection is owned only by the handlers of its own operations. It lives until the
        // server answers or the kAnswerTime timer closes it, and failures are ignored.
        auto c = std::make_shared<Connection>(*m_io);
        c->request = icecastMetadataRequest(m_settings, title);
        open(
            c, [](const std::string&) {}, [](const std::string&) {});
    }

    Events m_events;
    Settings m_settings;
    std::unique_ptr<asio::io_context> m_io;
    std::unique_ptr<asio::executor_work_guard<asio::io_context::executor_type>> m_work;
    std::unique_ptr<asio::steady_timer> m_retry;
    std::thread m_thread;
    ConnectionPtr m_connection;  // relay thread: the source connection, being opened or carrying the stream
    // Relay thread only, like m_connection and m_retry.
    int m_pauseSeconds = kFirstPauseSeconds;

    // Guards the four fields below, and the m_io pointer as read by push() and setTitle() from
    // other threads.
    std::mutex m_mutex;
    bool m_connected = false;
    bool m_flushPosted = false;
    std::vector<uint8_t> m_pending;
    std::string m_title;
};

// Every public call forwards to Impl, so the asio types do not appear in the header.
IcecastRelay::IcecastRelay(Events events) : m_impl(std::make_unique<Impl>(std::move(events))) {}
IcecastRelay::~IcecastRelay() = default;

void IcecastRelay::start(const Settings& settings) {
    m_impl->start(settings);
}

void IcecastRelay::stop() {
    m_impl->stop();
}

void IcecastRelay::push(const uint8_t* bytes, size_t count) {
    m_impl->push(bytes, count);
}

void IcecastRelay::setTitle(const std::string& utf8Title) {
    m_impl->setTitle(utf8Title);
}

}  // namespace engine
