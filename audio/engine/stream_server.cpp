#include "audio/engine/stream_server.h"

#include <asio.hpp>

#include <chrono>
#include <cstdio>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/engine/frame_chain.h"
#include "audio/engine/listener_protocol.h"

namespace engine {

namespace {

constexpr size_t kBufferBytes = 1024 * 1024;   // recent MP3 bytes kept; more than a listener may fall behind
constexpr size_t kMostWriteBytes = 64 * 1024;  // one write to one listener, so none starves the others
// Listeners are served in rounds rather than at every piece the encoder gives: fewer, larger writes.
constexpr auto kRound = std::chrono::milliseconds(200);
// The pause before accepting again after a failed accept: the cause (no free descriptors) lasts a while.
constexpr auto kAcceptRetry = std::chrono::milliseconds(200);

// A piece of the stream as the encoder gave it; never changed once made, so writes can send it as it is.
struct Chunk {
    uint64_t start;  // stream offset of its first byte
    std::vector<uint8_t> bytes;
};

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
            m_acceptor->set_option(asio::ip::tcp::acceptor::reuse_address(true), error);
        if (!error)
            m_acceptor->bind(endpoint, error);
        if (!error)
            m_acceptor->listen(asio::socket_base::max_listen_connections, error);
        if (error) {
            m_acceptor.reset();
            return 0;
        }
        {
            std::lock_guard lock(m_ioMutex);
            m_io = std::move(io);
        }
        const uint16_t port = m_acceptor->local_endpoint().port();
        {
            std::lock_guard lock(m_bufferMutex);
            m_head = 0;
            m_chunks.clear();
            m_frames.reset();
        }
        m_clients = 0;
        m_peakClients = 0;
        m_acceptFailing = false;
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
        m_acceptor.reset();
        m_acceptRetry.reset();
        m_round.reset();
        std::unique_ptr<asio::io_context> io;
        {
            std::lock_guard lock(m_ioMutex);
            io = std::move(m_io);
        }
    }

    void push(const uint8_t* bytes, size_t count) {
        if (count == 0)
            return;
        std::lock_guard lock(m_bufferMutex);
        auto chunk = std::make_shared<Chunk>(Chunk{m_head, std::vector<uint8_t>(bytes, bytes + count)});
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

    void kick(const std::string& client) {
        std::lock_guard lock(m_ioMutex);
        if (!m_io)
            return;
        asio::post(*m_io, [this, client] {
            for (auto it = m_sessions.begin(); it != m_sessions.end();) {
                auto session = *it++;
                if (client.empty() || session->name == client)
                    drop(session);
            }
        });
    }

private:
    struct Session {
        explicit Session(asio::io_context& io) : socket(io), timer(io) {}
        asio::ip::tcp::socket socket;
        asio::steady_timer timer;
        std::string name;
        std::string request;
        bool requested = false;              // answered or being answered: no longer counts as waiting
        std::array<char, 256> readBuffer{};  // the request as it comes
        bool streaming = false;
        bool writing = false;
        bool closed = false;
        bool wantsMetadata = false;
        uint64_t position = 0;
        int sinceMetadata = 0;
        uint64_t titleVersion = 0;
        std::vector<std::shared_ptr<const Chunk>> holding;  // the pieces a write in flight sends from
        std::vector<asio::const_buffer> out;
        std::string metadataBlock;
        size_t outAudio = 0;  // sound bytes in `out`
    };
    using SessionPtr = std::shared_ptr<Session>;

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
                if (!e && !session->streaming && !session->closed)
                    refuse(session, 408);
            });
            readRequest(session);
            accept();
        });
    }

    // The cause goes out once per run of failures; accepting again after a pause lets the descriptors that
    // departing listeners free be used.
    void acceptLater(const asio::error_code& error) {
        if (!m_acceptFailing)
            m_events({Event::Kind::AcceptFailed, error.message()});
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
                                                case ListenerRequest::Status::Ok:
                                                    break;
                                            }
                                            session->timer.cancel();
                                            if (request.target != ListenerRequest::Target::Stream) {
                                                answerDocument(session, request);
                                                return;
                                            }
                                            if (m_clients >= m_settings.maxClients) {
                                                m_events({Event::Kind::Refused, session->name});
                                                refuse(session, 503);
                                                return;
                                            }
                                            begin(session, request);
                                        });
    }

    // Answers with an error status, then closes.
    void refuse(const SessionPtr& session, int status) {
        auto text = std::make_shared<std::string>(errorResponse(status));
        session->requested = true;
        session->timer.cancel();
        asio::async_write(session->socket, asio::buffer(*text),
                          [this, session, text](const asio::error_code&, size_t) { close(session); });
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
        return "{\"station\":" + jsonString(m_settings.stationName) +
               ",\"onAir\":" + (status.onAir ? "true" : "false") +
               ",\"track\":{\"artist\":" + jsonString(status.artist) + ",\"title\":" + jsonString(status.title) +
               ",\"position\":" + number(status.positionSeconds) + ",\"length\":" + number(status.lengthSeconds) +
               "},\"next\":{\"artist\":" + jsonString(status.nextArtist) +
               ",\"title\":" + jsonString(status.nextTitle) + "},\"listeners\":" + std::to_string(m_clients) +
               ",\"peak\":" + std::to_string(std::max(status.peakListeners, m_peakClients)) +
               ",\"onAirSeconds\":" + std::to_string(status.onAirSeconds) + "}";
    }

    void begin(const SessionPtr& session, const ListenerRequest& request) {
        auto headers = std::make_shared<std::string>(
            streamHeaders(m_settings.stationName, m_settings.bitrateKbps, request.wantsMetadata, kMetaInterval));
        session->requested = true;
        if (request.headOnly) {
            asio::async_write(session->socket, asio::buffer(*headers),
                              [this, session, headers](const asio::error_code&, size_t) { close(session); });
            return;
        }
        session->request.clear();
        session->request.shrink_to_fit();
        asio::error_code ignored;
        session->socket.non_blocking(true, ignored);  // for the reads that only look whether it went
        ++m_clients;
        m_peakClients = std::max(m_peakClients, m_clients);
        session->streaming = true;
        session->wantsMetadata = request.wantsMetadata;
        session->position = burstStart();
        m_events({Event::Kind::Connected, session->name});
        session->writing = true;
        asio::async_write(session->socket, asio::buffer(*headers),
                          [this, session, headers](const asio::error_code& error, size_t) {
                              session->writing = false;
                              if (error)
                                  drop(session);
                              else
                                  pump(session);
                          });
        watchForClose(session);
    }

    // A listener sends nothing after its request; a read that fails means it went away. The end of its
    // sending side alone (a half-close after the request) is not leaving: it still receives, and a listener
    // that is really gone shows at the next write.
    void watchForClose(const SessionPtr& session) {
        // Waiting for readiness needs no buffer of the listener's own while it streams.
        session->socket.async_wait(asio::socket_base::wait_read, [this, session](const asio::error_code& error) {
            if (session->closed)
                return;
            if (error) {
                drop(session);
                return;
            }
            std::array<char, 256> scratch;
            asio::error_code readError;
            session->socket.read_some(asio::buffer(scratch), readError);
            if (readError == asio::error::eof)
                return;
            if (readError && readError != asio::error::would_block)
                drop(session);
            else
                watchForClose(session);
        });
    }

    // The burst begins at the first whole frame within its size, so a player can decode from the first byte.
    uint64_t burstStart() {
        std::lock_guard lock(m_bufferMutex);
        const uint64_t tail = m_chunks.empty() ? m_head : m_chunks.front()->start;
        const uint64_t start = std::max(m_head > m_settings.burstBytes ? m_head - m_settings.burstBytes : 0, tail);
        return m_frames.frameAtOrAfter(start, m_head);
    }

    void serveRound() {
        m_round->expires_after(kRound);
        m_round->async_wait([this](const asio::error_code& error) {
            if (error)
                return;
            pumpAll();
            serveRound();
        });
    }

    void pumpAll() {
        for (auto it = m_sessions.begin(); it != m_sessions.end();) {
            auto session = *it++;
            if (session->streaming)
                pump(session);
        }
    }

    void pump(const SessionPtr& session) {
        if (session->closed)
            return;
        size_t limit = kMostWriteBytes;
        if (session->wantsMetadata)
            limit = std::min<size_t>(limit, static_cast<size_t>(kMetaInterval - session->sinceMetadata));
        size_t taken = 0;
        bool fellOff = false;
        {
            std::lock_guard lock(m_bufferMutex);
            // Fell too far behind, even with a write still waiting on it (whose pieces stay held).
            fellOff = m_head - session->position > kMostBehindBytes;
            if (!fellOff) {
                if (session->writing)
                    return;
                session->out.clear();
                session->holding.clear();
                fellOff = !m_chunks.empty() && session->position < m_chunks.front()->start;
            }
            // The first piece that holds the position, by its start.
            auto it = std::upper_bound(m_chunks.begin(), m_chunks.end(), session->position,
                                       [](uint64_t at, const auto& chunk) { return at < chunk->start; });
            if (it != m_chunks.begin())
                --it;
            for (; !fellOff && it != m_chunks.end() && taken < limit; ++it) {
                const auto& chunk = *it;
                const uint64_t from = session->position + taken;
                if (from < chunk->start || from >= chunk->start + chunk->bytes.size())
                    continue;
                const size_t offset = static_cast<size_t>(from - chunk->start);
                const size_t n = std::min(chunk->bytes.size() - offset, limit - taken);
                session->out.emplace_back(chunk->bytes.data() + offset, n);
                session->holding.push_back(chunk);
                taken += n;
            }
        }
        if (fellOff) {
            drop(session);
            return;
        }
        session->outAudio = taken;
        if (taken == 0)
            return;
        if (session->wantsMetadata && session->sinceMetadata + static_cast<int>(taken) == kMetaInterval) {
            session->metadataBlock.assign(1, '\0');
            {
                std::lock_guard lock(m_titleMutex);
                if (session->titleVersion != m_titleVersion) {
                    session->metadataBlock = icyBlock(m_title);
                    session->titleVersion = m_titleVersion;
                }
            }
            session->out.emplace_back(session->metadataBlock.data(), session->metadataBlock.size());
        }
        session->writing = true;
        asio::async_write(session->socket, session->out, [this, session](const asio::error_code& error, size_t) {
            session->writing = false;
            session->holding.clear();
            if (error) {
                drop(session);
                return;
            }
            session->position += session->outAudio;
            if (session->wantsMetadata)
                session->sinceMetadata = (session->sinceMetadata + static_cast<int>(session->outAudio)) % kMetaInterval;
            pump(session);
        });
    }

    // A listener goes: an event for one that was streaming.
    void drop(const SessionPtr& session) {
        if (session->closed)
            return;
        const bool wasStreaming = session->streaming;
        close(session);
        if (wasStreaming) {
            --m_clients;
            m_events({Event::Kind::Departed, session->name});
        }
    }

    void close(const SessionPtr& session) {
        if (session->closed)
            return;
        session->closed = true;
        asio::error_code ignored;
        session->timer.cancel();
        session->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        session->socket.close(ignored);
        m_sessions.remove(session);
    }

    Events m_events;
    Settings m_settings;

    std::mutex m_ioMutex;  // the io context's lifetime, between the owner and the threads that post to it
    std::unique_ptr<asio::io_context> m_io;
    std::unique_ptr<asio::ip::tcp::acceptor> m_acceptor;
    std::thread m_thread;
    std::list<SessionPtr> m_sessions;  // server thread
    int m_clients = 0;                 // server thread: listeners being served
    int m_peakClients = 0;             // server thread: the most served at once since start

    std::unique_ptr<asio::steady_timer> m_round;
    std::unique_ptr<asio::steady_timer> m_acceptRetry;
    bool m_acceptFailing = false;  // server thread: the last accept failed, its cause already reported

    std::mutex m_bufferMutex;
    std::deque<std::shared_ptr<const Chunk>> m_chunks;  // the recent stream, oldest first
    uint64_t m_head = 0;                                // bytes ever pushed
    FrameChain m_frames;                                // where the frames of the recent stream start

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

void StreamServer::push(const uint8_t* bytes, size_t count) {
    m_impl->push(bytes, count);
}

void StreamServer::setTitle(const std::string& utf8Title) {
    m_impl->setTitle(utf8Title);
}

void StreamServer::setStationStatus(const StationStatus& status) {
    m_impl->setStationStatus(status);
}

void StreamServer::kick(const std::string& client) {
    m_impl->kick(client);
}

}  // namespace engine
