#include "audio/engine/stream_server.h"

#include <asio.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/engine/close_on_exec.h"
#include "audio/engine/frame_chain.h"
#include "audio/engine/listener_protocol.h"
#include "audio/engine/listener_set.h"
#include "audio/engine/stream_chunk.h"

namespace engine {

namespace {

constexpr size_t kBufferBytes = 1024 * 1024;  // recent MP3 bytes kept; more than a listener may fall behind
// Listeners are served in rounds rather than at every piece the encoder gives: fewer, larger sends, each costing
// about the same whatever its size. The burst gives a player seconds in hand, so half a second between rounds is
// never heard. A stream that comes faster than that is served as soon as a round's worth is in, so no listener
// falls behind merely waiting for its round.
constexpr auto kRound = std::chrono::milliseconds(500);
constexpr auto kRoundCheck = std::chrono::milliseconds(100);
constexpr size_t kRoundMostBytes = 64 * 1024;
// The pause before accepting again after a failed accept: the cause (no free descriptors) lasts a while.
constexpr auto kAcceptRetry = std::chrono::milliseconds(200);
// How long a request at the limit may wait for a listener in doubt to show whether it left.
constexpr auto kMostWaitForRoom = std::chrono::milliseconds(1000);

}  // namespace

class StreamServer::Impl {
public:
    explicit Impl(Events events) : m_events(std::move(events)) {}

    ~Impl() { stop(); }

    uint16_t start(const Settings& settings) {
        stop();
        m_settings = settings;
        asio::error_code error;
        const auto address = asio::ip::make_address(settings.address, error);
        if (error)
            return 0;
        auto io = std::make_unique<asio::io_context>();
        m_acceptor = std::make_unique<asio::ip::tcp::acceptor>(*io);
        const asio::ip::tcp::endpoint endpoint(address, settings.port);
        m_acceptor->open(endpoint.protocol(), error);
        if (!error)
            closeOnExec(m_acceptor->native_handle());
        if (!error)
            m_acceptor->set_option(asio::ip::tcp::acceptor::reuse_address(true), error);
        if (!error)
            m_acceptor->bind(endpoint, error);
        if (!error)
            m_acceptor->listen(asio::socket_base::max_listen_connections, error);
        auto listeners = std::make_unique<ListenerSet>(kMostBehindBytes, kMetaInterval);
        auto readiness = std::make_unique<asio::posix::stream_descriptor>(*io);
        if (!error) {
            const int copy = ::fcntl(listeners->readiness(), F_DUPFD_CLOEXEC, 0);
            readiness->assign(copy, error);
            if (error && copy >= 0)
                ::close(copy);
        }
        if (error) {
            m_acceptor.reset();
            return 0;
        }
        {
            std::lock_guard lock(m_ioMutex);
            m_io = std::move(io);
        }
        m_gate = std::make_shared<ReplyGate>();
        m_gate->io = m_io.get();
        m_controlPending = 0;
        const uint16_t port = m_acceptor->local_endpoint().port();
        {
            std::lock_guard lock(m_bufferMutex);
            m_head = 0;
            m_chunks.clear();
            m_frames.reset();
        }
        m_feed = ListenerFeed{};
        ++m_run;
        m_servedAt = std::chrono::steady_clock::now();
        m_servedHead = 0;
        m_clients = 0;
        m_peakClients = 0;
        m_acceptFailing = false;
        makeStreamHeaders();
        m_listeners = std::move(listeners);
        m_readiness = std::move(readiness);
        awaitListeners();
        m_acceptRetry = std::make_unique<asio::steady_timer>(*m_io);
        accept();
        m_round = std::make_unique<asio::steady_timer>(*m_io);
        serveRound();
        m_thread = std::thread([this] { m_io->run(); });
        return port;
    }

    void stop() {
        if (!m_io)
            return;
        {
            // Answers still on their way from the station find the server gone.
            std::lock_guard lock(m_gate->mutex);
            m_gate->io = nullptr;
        }
        m_io->stop();
        m_thread.join();
        // The server thread has ended: its objects are this thread's now.
        asio::error_code ignored;
        m_acceptor->close(ignored);
        for (auto& session : m_sessions) {
            session->closed = true;
            session->socket.close(ignored);
        }
        m_sessions.clear();
        m_waitingForRoom.clear();
        m_readiness.reset();
        m_listeners.reset();
        m_feed = ListenerFeed{};
        m_acceptor.reset();
        m_acceptRetry.reset();
        m_round.reset();
        std::unique_ptr<asio::io_context> io;
        {
            std::lock_guard lock(m_ioMutex);
            io = std::move(m_io);
        }
    }

    uint64_t run() const { return m_run; }

    void push(const uint8_t* bytes, size_t count) {
        if (count == 0)
            return;
        std::lock_guard lock(m_bufferMutex);
        auto chunk = std::make_shared<StreamChunk>(StreamChunk{m_head, std::vector<uint8_t>(bytes, bytes + count)});
        m_head += count;
        m_chunks.push_back(std::move(chunk));
        m_frames.feed(bytes, count);
        while (!m_chunks.empty() && m_head - m_chunks.front()->start - m_chunks.front()->bytes.size() > kBufferBytes)
            m_chunks.pop_front();
        m_frames.forgetBefore(m_chunks.front()->start);
    }

    void setTitle(const std::string& title) {
        std::lock_guard lock(m_titleMutex);
        m_title = title;
        ++m_titleVersion;
    }

    void setStationStatus(const StationStatus& status) {
        std::lock_guard lock(m_titleMutex);
        m_status = status;
    }

    void setIdentity(const std::string& stationName, int bitrateKbps) {
        std::lock_guard lock(m_ioMutex);
        if (!m_io)
            return;
        asio::post(*m_io, [this, stationName, bitrateKbps] {
            m_settings.stationName = stationName;
            m_settings.bitrateKbps = bitrateKbps;
            makeStreamHeaders();
        });
    }

    void kick(const std::string& client) {
        std::lock_guard lock(m_ioMutex);
        if (!m_io)
            return;
        asio::post(*m_io, [this, client] {
            for (auto it = m_sessions.begin(); it != m_sessions.end();) {
                auto session = *it++;
                if (client.empty() || session->name == client)
                    close(session);
            }
            std::vector<std::string> gone;
            m_listeners->remove(client, gone);
            departed(gone);
        });
    }

    void setListenerPage(std::optional<WebPage> page) {
        std::lock_guard lock(m_webMutex);
        m_page = page ? std::make_shared<const WebPage>(std::move(*page)) : nullptr;
    }

    void setWebControl(WebControl control) {
        std::lock_guard lock(m_webMutex);
        m_control = control ? std::make_shared<const WebControl>(std::move(control)) : nullptr;
    }

private:
    struct ReplyGate {
        std::mutex mutex;
        asio::io_context* io = nullptr;  // null once the server stopped
    };

    // Before the server thread starts, or on it.
    void makeStreamHeaders() {
        for (const bool metadata : {false, true})
            m_streamHeaders[metadata] = std::make_shared<const std::string>(
                streamHeaders(m_settings.stationName, m_settings.bitrateKbps, metadata, kMetaInterval));
    }

    // A connection until its request is answered; a listener then moves to the listener set.
    struct Session {
        explicit Session(asio::io_context& io) : socket(io), timer(io) {}
        asio::ip::tcp::socket socket;
        asio::steady_timer timer;
        std::string name;
        std::string request;
        bool requested = false;              // answered or being answered: no longer counts as waiting
        bool controlPending = false;         // handed to the remote control, its answer not come yet
        std::array<char, 256> readBuffer{};  // the request as it comes
        bool closed = false;
    };
    using SessionPtr = std::shared_ptr<Session>;
    struct WaitingForRoom {
        SessionPtr session;
        ListenerRequest request;
        std::chrono::steady_clock::time_point until;
    };

    void accept() {
        auto session = std::make_shared<Session>(*m_io);
        m_acceptor->async_accept(session->socket, [this, session](const asio::error_code& error) {
            if (error == asio::error::operation_aborted)
                return;
            if (error) {
                acceptLater(error);
                return;
            }
            m_acceptFailing = false;
            closeOnExec(session->socket.native_handle());
            asio::error_code ignored;
            // A small kernel buffer: a listener that stops reading shows as falling behind, not as a big backlog
            // hidden in the kernel.
            session->socket.set_option(asio::socket_base::send_buffer_size(64 * 1024), ignored);
            const auto peer = session->socket.remote_endpoint(ignored);
            session->name = peer.address().to_string() + ":" + std::to_string(peer.port());
            m_sessions.push_back(session);
            closeOldestWaitingBeyondLimit();
            session->timer.expires_after(m_settings.requestTime);
            session->timer.async_wait([this, session](const asio::error_code& e) {
                if (!e && !session->closed)
                    refuse(session, session->controlPending ? 503 : 408);
            });
            readRequest(session);
            accept();
        });
    }

    // The cause goes out once per run of failures; accepting again after a pause lets the descriptors that
    // departing listeners free be used.
    void acceptLater(const asio::error_code& error) {
        if (!m_acceptFailing)
            tell(Event::Kind::AcceptFailed, error.message());
        m_acceptFailing = true;
        m_acceptRetry->expires_after(kAcceptRetry);
        m_acceptRetry->async_wait([this](const asio::error_code& e) {
            if (!e)
                accept();
        });
    }

    void closeOldestWaitingBeyondLimit() {
        size_t waiting = 0;
        SessionPtr oldest;
        for (const auto& session : m_sessions) {
            if (session->requested)
                continue;
            if (!oldest)
                oldest = session;
            ++waiting;
        }
        if (waiting > kMostWaitingConnections)
            close(oldest);
    }

    void readRequest(const SessionPtr& session) {
        session->socket.async_read_some(asio::buffer(session->readBuffer),
                                        [this, session](const asio::error_code& error, size_t n) {
                                            if (session->closed)
                                                return;
                                            if (error) {
                                                close(session);
                                                return;
                                            }
                                            session->request.append(session->readBuffer.data(), n);
                                            const ListenerRequest request = parseListenerRequest(session->request);
                                            switch (request.status) {
                                                case ListenerRequest::Status::Incomplete:
                                                    readRequest(session);
                                                    return;
                                                case ListenerRequest::Status::Malformed:
                                                    refuse(session, 400);
                                                    return;
                                                case ListenerRequest::Status::TooLarge:
                                                    refuse(session, 431);
                                                    return;
                                                case ListenerRequest::Status::MethodNotAllowed:
                                                    refuse(session, 405);
                                                    return;
                                                case ListenerRequest::Status::BodyTooLarge:
                                                    refuse(session, 413);
                                                    return;
                                                case ListenerRequest::Status::Ok:
                                                    break;
                                            }
                                            if (request.target == ListenerRequest::Target::Control) {
                                                handOn(session, request);
                                                return;
                                            }
                                            session->timer.cancel();
                                            if (request.target == ListenerRequest::Target::Player) {
                                                answerPage(session, request);
                                                return;
                                            }
                                            if (request.target != ListenerRequest::Target::Stream) {
                                                answerDocument(session, request);
                                                return;
                                            }
                                            admitOrWait(session, request);
                                        });
    }

    // Answers with an error status, then closes.
    void refuse(const SessionPtr& session, int status) {
        settleControl(session);
        auto text = std::make_shared<std::string>(errorResponse(status));
        session->requested = true;
        session->timer.cancel();
        asio::async_write(session->socket, asio::buffer(*text),
                          [this, session, text](const asio::error_code&, size_t) { close(session); });
    }

    // Writes a whole response, then closes.
    void answer(const SessionPtr& session, std::string text) {
        auto shared = std::make_shared<std::string>(std::move(text));
        session->requested = true;
        session->timer.cancel();
        asio::async_write(session->socket, asio::buffer(*shared),
                          [this, session, shared](const asio::error_code&, size_t) { close(session); });
    }

    void answerPage(const SessionPtr& session, const ListenerRequest& request) {
        std::shared_ptr<const WebPage> page;
        {
            std::lock_guard lock(m_webMutex);
            page = m_page;
        }
        if (!page && request.atRoot) {
            admitOrWait(session, request);  // no page: a browser at "/" hears the stream as before
            return;
        }
        if (!page) {
            refuse(session, 404);
            return;
        }
        answer(session, pageResponse(page->html, page->contentSecurityPolicy, request.headOnly));
    }

    // A remote-control request goes to the station; its answer comes back through the gate, or the request
    // times out. A full queue is refused at once.
    void handOn(const SessionPtr& session, const ListenerRequest& request) {
        std::shared_ptr<const WebControl> control;
        {
            std::lock_guard lock(m_webMutex);
            control = m_control;
        }
        if (!control) {
            refuse(session, 404);
            return;
        }
        if (m_controlPending >= kMostControlRequests) {
            refuse(session, 503);
            return;
        }
        ++m_controlPending;
        session->controlPending = true;
        session->requested = true;
        // The request timer goes on running: an answer that does not come in time is a 503.
        asio::error_code ignored;
        WebRequest web{request.method, request.path, request.query,
                       request.cookie, request.body, session->socket.remote_endpoint(ignored).address().to_string()};
        // The answer holds the session weakly: its timer keeps it while it waits, and a reply kept past the
        // server's stop must not outlive the timer's service.
        (*control)(web, [gate = m_gate, this, weak = std::weak_ptr(session)](std::string response) {
            std::lock_guard lock(gate->mutex);
            if (!gate->io)
                return;
            asio::post(*gate->io, [this, weak, response = std::move(response)]() mutable {
                const SessionPtr waiting = weak.lock();
                if (!waiting || !settleControl(waiting))
                    return;
                answer(waiting, std::move(response));
            });
        });
    }

    // The remote control's request has its answer or ran out of time; false when it had already.
    bool settleControl(const SessionPtr& session) {
        if (!session->controlPending || session->closed)
            return false;
        session->controlPending = false;
        --m_controlPending;
        return true;
    }

    void answerDocument(const SessionPtr& session, const ListenerRequest& request) {
        using T = ListenerRequest::Target;
        std::string text;
        if (request.target == T::StatusJson) {
            text = documentResponse("application/json; charset=utf-8", statusJson(), request.headOnly);
        } else {
            const std::string url = "http://" + hostAsReached(session, request) + "/";
            text = request.target == T::ListenM3u
                       ? documentResponse("audio/x-mpegurl", listenM3u(m_settings.stationName, url), request.headOnly)
                       : documentResponse("audio/x-scpls", listenPls(m_settings.stationName, url), request.headOnly);
        }
        auto shared = std::make_shared<std::string>(std::move(text));
        session->requested = true;
        asio::async_write(session->socket, asio::buffer(*shared),
                          [this, session, shared](const asio::error_code&, size_t) { close(session); });
    }

    // The address the client used: its Host header, or else the address and port it connected to.
    static std::string hostAsReached(const SessionPtr& session, const ListenerRequest& request) {
        if (!request.host.empty())
            return request.host;
        asio::error_code ignored;
        const auto local = session->socket.local_endpoint(ignored);
        const std::string address = local.address().to_string();
        return (local.address().is_v6() ? "[" + address + "]" : address) + ":" + std::to_string(local.port());
    }

    std::string statusJson() {
        StationStatus status;
        {
            std::lock_guard lock(m_titleMutex);
            status = m_status;
        }
        auto number = [](double value) {
            char text[32];
            std::snprintf(text, sizeof text, "%.1f", value);
            return std::string(text);
        };
        std::string recent;
        for (const PastTrack& track : status.recent)
            recent += std::string(recent.empty() ? "" : ",") + "{\"artist\":" + jsonString(track.artist) +
                      ",\"title\":" + jsonString(track.title) + ",\"start\":" + jsonString(track.start) + "}";
        return "{\"station\":" + jsonString(m_settings.stationName) +
               ",\"onAir\":" + (status.onAir ? "true" : "false") +
               ",\"track\":{\"artist\":" + jsonString(status.artist) + ",\"title\":" + jsonString(status.title) +
               ",\"position\":" + number(status.positionSeconds) + ",\"length\":" + number(status.lengthSeconds) +
               "},\"next\":{\"artist\":" + jsonString(status.nextArtist) +
               ",\"title\":" + jsonString(status.nextTitle) + "},\"listeners\":" + std::to_string(m_clients) +
               ",\"peak\":" + std::to_string(std::max(status.peakListeners, m_peakClients)) +
               ",\"onAirSeconds\":" + std::to_string(status.onAirSeconds) + ",\"recent\":[" + recent + "]}";
    }

    void begin(const SessionPtr& session, const ListenerRequest& request) {
        auto headers = m_streamHeaders[request.wantsMetadata];
        session->requested = true;
        if (request.headOnly) {
            asio::async_write(session->socket, asio::buffer(*headers),
                              [this, session, headers](const asio::error_code&, size_t) { close(session); });
            return;
        }
        asio::error_code error;
        const int socket = session->socket.release(error);
        close(session);
        if (error)
            return;
        ++m_clients;
        m_peakClients = std::max(m_peakClients, m_clients);
        tell(Event::Kind::Connected, session->name);
        // The feed is brought up to date after the start is chosen, so it reaches at least that far.
        const uint64_t start = burstStart();
        std::vector<std::string> gone;
        m_listeners->add(socket, std::move(session->name), start, request.wantsMetadata, std::move(headers), feed(),
                         gone);
        departed(gone);
        wakeRound();
    }

    void wakeRound() {
        if (!m_roundRunning)
            serveRound();
    }

    // The listener set's epoll set turned readable: some listener left, sent something or can take more.
    void awaitListeners() {
        m_readiness->async_wait(asio::posix::descriptor_base::wait_read, [this](const asio::error_code& error) {
            if (!error)
                attendListeners();
        });
    }

    void attendListeners() {
        std::vector<std::string> gone;
        const bool more = m_listeners->attend(feed(), gone);
        departed(gone);
        if (more)
            asio::post(*m_io, [this] { attendListeners(); });
        else
            awaitListeners();
    }

    // What listeners are sent from, brought up to date: the pieces a listener that has not fallen too far behind
    // may still need, and the title.
    const ListenerFeed& feed() {
        {
            std::lock_guard lock(m_bufferMutex);
            if (m_feed.head != m_head) {
                const uint64_t oldest = m_head > kMostBehindBytes ? m_head - kMostBehindBytes : 0;
                auto from = std::upper_bound(m_chunks.begin(), m_chunks.end(), oldest,
                                             [](uint64_t at, const auto& chunk) { return at < chunk->start; });
                if (from != m_chunks.begin())
                    --from;
                m_feed.chunks.assign(from, m_chunks.end());
                m_feed.head = m_head;
            }
        }
        std::lock_guard lock(m_titleMutex);
        if (m_feed.titleVersion != m_titleVersion) {
            m_feed.titleBlock = std::make_shared<const std::string>(icyBlock(m_title));
            m_feed.titleVersion = m_titleVersion;
        }
        return m_feed;
    }

    // The burst begins at the first whole frame within its size, so a player can decode from the first byte.
    uint64_t burstStart() {
        std::lock_guard lock(m_bufferMutex);
        const uint64_t tail = m_chunks.empty() ? m_head : m_chunks.front()->start;
        const uint64_t start = std::max(m_head > m_settings.burstBytes ? m_head - m_settings.burstBytes : 0, tail);
        return m_frames.frameAtOrAfter(start, m_head);
    }

    // The round runs only while someone listens or waits for room: a station nobody hears does not wake for it.
    void serveRound() {
        m_roundRunning = m_clients > 0 || !m_waitingForRoom.empty();
        if (!m_roundRunning)
            return;
        m_round->expires_after(kRoundCheck);
        m_round->async_wait([this](const asio::error_code& error) {
            if (error)
                return;
            const auto now = std::chrono::steady_clock::now();
            uint64_t head = 0;
            {
                std::lock_guard lock(m_bufferMutex);
                head = m_head;
            }
            if (now - m_servedAt >= kRound || head - m_servedHead >= kRoundMostBytes) {
                m_servedAt = now;
                m_servedHead = head;
                pumpAll();
            }
            settleWaiting(head);
            serveRound();
        });
    }

    void pumpAll() {
        std::vector<std::string> gone;
        m_listeners->serveAll(feed(), gone);
        departed(gone);
    }

    void departed(const std::vector<std::string>& gone) {
        for (const auto& name : gone) {
            --m_clients;
            tell(Event::Kind::Departed, name);
        }
        // Places freed: requests that waited for one are served in the order they came.
        while (!gone.empty() && !m_waitingForRoom.empty() && m_clients < m_settings.maxClients) {
            const WaitingForRoom waiting = m_waitingForRoom.front();
            m_waitingForRoom.pop_front();
            if (!waiting.session->closed)
                begin(waiting.session, waiting.request);
        }
    }

    void tell(Event::Kind kind, const std::string& client) { m_events({kind, client, m_run}); }

    // A request for the stream: served while there is room. At the limit it waits if some listener may have left
    // without a send having shown it yet; else, or once the wait is over, it is refused.
    void admitOrWait(const SessionPtr& session, const ListenerRequest& request) {
        if (m_clients >= m_settings.maxClients) {
            // What the listeners' sockets say may not have been heard yet: one may have just left.
            std::vector<std::string> gone;
            m_listeners->attend(feed(), gone);
            departed(gone);
        }
        if (m_clients < m_settings.maxClients) {
            begin(session, request);
            return;
        }
        if (m_listeners->halfClosed() == 0) {
            refuseForLimit(session);
            return;
        }
        m_waitingForRoom.push_back({session, request, std::chrono::steady_clock::now() + kMostWaitForRoom});
        std::vector<std::string> gone;
        m_listeners->probeHalfClosed(feed(), gone);
        departed(gone);
        wakeRound();
    }

    void refuseForLimit(const SessionPtr& session) {
        tell(Event::Kind::Refused, session->name);
        refuse(session, 503);
    }

    // Each check of the round: listeners in doubt are sent the new sound, which shows those that left, and
    // requests that waited long enough for room, or wait for no one in doubt any more, are refused.
    void settleWaiting(uint64_t head) {
        if (m_waitingForRoom.empty())
            return;
        if (head != m_probedHead) {
            m_probedHead = head;
            std::vector<std::string> gone;
            m_listeners->probeHalfClosed(feed(), gone);
            departed(gone);
        }
        const auto now = std::chrono::steady_clock::now();
        while (!m_waitingForRoom.empty() && (m_waitingForRoom.front().until <= now || m_listeners->halfClosed() == 0)) {
            const SessionPtr session = m_waitingForRoom.front().session;
            m_waitingForRoom.pop_front();
            if (!session->closed)
                refuseForLimit(session);
        }
    }

    void close(const SessionPtr& session) {
        if (session->closed)
            return;
        settleControl(session);
        session->closed = true;
        asio::error_code ignored;
        session->timer.cancel();
        if (session->socket.is_open()) {
            session->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
            session->socket.close(ignored);
        }
        m_sessions.remove(session);
    }

    Events m_events;
    Settings m_settings;

    std::mutex m_ioMutex;  // the io context's lifetime, between the owner and the threads that post to it
    std::unique_ptr<asio::io_context> m_io;
    std::unique_ptr<asio::ip::tcp::acceptor> m_acceptor;
    std::thread m_thread;
    std::list<SessionPtr> m_sessions;          // server thread: connections whose request is not answered yet
    std::unique_ptr<ListenerSet> m_listeners;  // server thread
    std::unique_ptr<asio::posix::stream_descriptor> m_readiness;        // the listener set's epoll set
    ListenerFeed m_feed;                                                // server thread
    std::array<std::shared_ptr<const std::string>, 2> m_streamHeaders;  // without and with metadata
    int m_clients = 0;                                                  // server thread: listeners being served
    int m_peakClients = 0;                        // server thread: the most served at once since start
    std::deque<WaitingForRoom> m_waitingForRoom;  // server thread: requests at the limit, oldest first
    uint64_t m_probedHead = 0;                    // server thread: the stream's head when those in doubt were sent it
    uint64_t m_run = 0;                           // owner thread writes, before the server thread starts

    std::unique_ptr<asio::steady_timer> m_round;
    bool m_roundRunning = false;                       // server thread: a round's check is pending
    std::chrono::steady_clock::time_point m_servedAt;  // server thread: the last round
    uint64_t m_servedHead = 0;                         // server thread: the stream's head at the last round
    std::unique_ptr<asio::steady_timer> m_acceptRetry;
    bool m_acceptFailing = false;  // server thread: the last accept failed, its cause already reported

    std::mutex m_bufferMutex;
    std::deque<std::shared_ptr<const StreamChunk>> m_chunks;  // the recent stream, oldest first
    uint64_t m_head = 0;                                      // bytes ever pushed
    FrameChain m_frames;                                      // where the frames of the recent stream start

    std::shared_ptr<ReplyGate> m_gate;  // of the latest start
    int m_controlPending = 0;           // server thread: remote-control requests handed on, not answered

    std::mutex m_webMutex;
    std::shared_ptr<const WebPage> m_page;
    std::shared_ptr<const WebControl> m_control;

    std::mutex m_titleMutex;
    std::string m_title;
    uint64_t m_titleVersion = 0;
    StationStatus m_status;
};

StreamServer::StreamServer(Events events) : m_impl(std::make_unique<Impl>(std::move(events))) {}
StreamServer::~StreamServer() = default;

uint16_t StreamServer::start(const Settings& settings) {
    return m_impl->start(settings);
}

void StreamServer::stop() {
    m_impl->stop();
}

uint64_t StreamServer::run() const {
    return m_impl->run();
}

void StreamServer::push(const uint8_t* bytes, size_t count) {
    m_impl->push(bytes, count);
}

void StreamServer::setTitle(const std::string& utf8Title) {
    m_impl->setTitle(utf8Title);
}

void StreamServer::setStationStatus(const StationStatus& status) {
    m_impl->setStationStatus(status);
}

void StreamServer::setIdentity(const std::string& stationName, int bitrateKbps) {
    m_impl->setIdentity(stationName, bitrateKbps);
}

void StreamServer::kick(const std::string& client) {
    m_impl->kick(client);
}

void StreamServer::setListenerPage(std::optional<WebPage> page) {
    m_impl->setListenerPage(std::move(page));
}

void StreamServer::setWebControl(WebControl control) {
    m_impl->setWebControl(std::move(control));
}

}  // namespace engine
