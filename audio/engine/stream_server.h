#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The listener server: an HTTP server on its own thread that hands the encoder's MP3 bytes to every listener.
// One shared buffer of recent bytes, one read position per listener; a new listener starts with a burst of the
// last bytes from a frame boundary. A listener that falls too far behind is dropped, never waited for. Requests
// "/status.json", "/listen.m3u", "/listen.pls" and the listener page are answered as documents and closed, and
// remote-control requests are handed on and answered when their answer comes: they are no listeners, raise no
// events and take no listener's place; any other path is the stream. Requests
// that are malformed, too large, of another method than GET or HEAD, or not complete in time are answered with
// an error and closed. A failed accept (no file descriptors left) never stops the server: it tries again shortly.
// A listener that leaves frees its place as soon as the network shows it; one that only half-closes after its
// request keeps listening. A request at the limit while some listener is in doubt (it closed its sending side,
// and no send has told yet whether it left) waits for the next sound before it is served or refused.
//
// Threads: start() and stop() for the owner; push(), setTitle(), setIdentity() and kick() for any thread. Events are
// raised on the server's thread, in the order they happen; a handler must not block.
class StreamServer {
public:
    struct Event {
        enum class Kind {
            Connected,
            Departed,
            Refused,       // the listener limit was reached
            AcceptFailed,  // the server could not take connections (too many open files…); it tries again
        };
        Kind kind;
        std::string client;  // "address:port"; for AcceptFailed, the cause
        uint64_t run = 0;    // the start it belongs to, see run()
    };
    using Events = std::function<void(const Event&)>;

    // A request to the remote control ("/control…"), handed over whole.
    struct WebRequest {
        std::string method;
        std::string path;
        std::string query;
        std::string cookie;
        std::string body;
        std::string address;  // the client's address, without its port
    };
    // The whole HTTP response; it may come from any thread, once. One that comes too late is dropped.
    using Reply = std::function<void(std::string response)>;
    // Runs on the server's thread and must not block: it hands the request on and answers through the reply.
    using WebControl = std::function<void(const WebRequest&, Reply)>;
    // The listener page: its HTML and the Content-Security-Policy it is served with.
    struct WebPage {
        std::string html;
        std::string contentSecurityPolicy;
    };

    struct Settings {
        std::string address = "127.0.0.1";
        uint16_t port = 0;  // 0: any free port
        size_t burstBytes = 32000;
        int maxClients = 15;
        std::string stationName = "Marvolin";
        int bitrateKbps = 128;
        std::chrono::milliseconds requestTime{10000};  // for a complete request
    };

    // A track that was on air: its names and its start in ISO 8601.
    struct PastTrack {
        std::string artist;
        std::string title;
        std::string start;
    };

    // What "/status.json" tells of the station beside the server's own listener figures.
    struct StationStatus {
        bool onAir = false;
        std::string artist;
        std::string title;
        double positionSeconds = 0;
        double lengthSeconds = 0;
        std::string nextArtist;
        std::string nextTitle;
        int peakListeners = 0;
        int64_t onAirSeconds = 0;
        std::vector<PastTrack> recent;  // newest first
    };

    static constexpr size_t kMostBehindBytes = 512 * 1024;
    // Connections that have not sent a whole request yet; beyond it the oldest of them is closed, so a flood of
    // silent connections cannot use up the open files.
    static constexpr size_t kMostWaitingConnections = 64;
    static constexpr int kMetaInterval = 16000;
    // Remote-control requests handed on and not answered yet; beyond it they are refused at once, so a flood of
    // them neither piles up nor reaches the station.
    static constexpr int kMostControlRequests = 8;

    explicit StreamServer(Events events);
    ~StreamServer();
    StreamServer(const StreamServer&) = delete;
    StreamServer& operator=(const StreamServer&) = delete;

    // Listens on the address and port; the port actually listened on, or 0 when that is impossible.
    uint16_t start(const Settings& settings);
    void stop();
    // The number of the latest start; its events carry it, so one still on its way after a stop or a new start
    // shows as stale. Owner thread.
    uint64_t run() const;

    void push(const uint8_t* bytes, size_t count);
    void setTitle(const std::string& utf8Title);
    void setStationStatus(const StationStatus& status);
    // The station's name and bit rate as new listeners, "/status.json" and the listen links see them from now on;
    // listeners already served keep their connection. Ignored while stopped.
    void setIdentity(const std::string& stationName, int bitrateKbps);
    // Drops the listener of that name, or every listener for an empty name.
    void kick(const std::string& client);
    // The listener page at "/player" (and "/" for browsers), or none; the remote control, or none. Both "not
    // found" while unset. Any thread; kept across starts.
    void setListenerPage(std::optional<WebPage> page);
    void setWebControl(WebControl control);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace engine
