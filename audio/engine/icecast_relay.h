#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

// Sends the encoder's stream to a mount of an Icecast 2.4 server as a source client: HTTP PUT with Basic
// authentication and the stream's ice-* headers. A connection that fails or drops is tried again after a pause
// that doubles from one second to a minute; a refusal (wrong password, mount taken) is retried the same way. At
// each title the mount's title is updated through the server's metadata request, and again after a reconnect.
// The relay runs on its own thread: push() and setTitle() never wait on the network, and bytes that arrive
// while it is not connected are dropped.
//
// Threads: start() and stop() for the owner; push() and setTitle() for any thread. Events are raised on the
// relay's thread, in order; a handler must not block. No event text holds the password.
class IcecastRelay {
public:
    struct Settings {
        std::string host;
        uint16_t port = 8000;
        std::string mount = "/marvolin";
        std::string user = "source";
        std::string password;
        std::string name;
        std::string genre;
        std::string description;
        int bitrateKbps = 128;

        bool operator==(const Settings&) const = default;
    };

    struct Event {
        enum class Kind {
            Connected,
            Refused,   // the server answered but did not take the stream; `text` is its answer
            Failed,    // no connection could be made; `text` is the cause
            Dropped,   // a connection that carried the stream ended; `text` is the cause
            Retrying,  // the next attempt comes after `seconds`
        };
        Kind kind;
        std::string text;
        int seconds = 0;
    };
    using Events = std::function<void(const Event&)>;

    static constexpr int kFirstPauseSeconds = 1;
    static constexpr int kLongestPauseSeconds = 60;
    // Bytes kept for a server that reads slower than the stream comes; beyond them the connection is dropped.
    static constexpr size_t kMostQueuedBytes = 1024 * 1024;

    explicit IcecastRelay(Events events);
    ~IcecastRelay();
    IcecastRelay(const IcecastRelay&) = delete;
    IcecastRelay& operator=(const IcecastRelay&) = delete;

    void start(const Settings& settings);
    void stop();

    void push(const uint8_t* bytes, size_t count);
    void setTitle(const std::string& utf8Title);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

// The request that opens a source connection; header values lose line breaks.
std::string icecastSourceRequest(const IcecastRelay::Settings& settings);
// The request that sets the mount's title.
std::string icecastMetadataRequest(const IcecastRelay::Settings& settings, const std::string& utf8Title);
std::string base64(const std::string& bytes);

}  // namespace engine
