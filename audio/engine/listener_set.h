#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "audio/engine/stream_chunk.h"

namespace engine {

// What listeners are sent from: the recent stream and the ICY title of the moment.
struct ListenerFeed {
    std::vector<std::shared_ptr<const StreamChunk>> chunks;  // oldest first, back to what a listener may lag
    uint64_t head = 0;                                       // bytes ever pushed
    std::shared_ptr<const std::string> titleBlock;           // the title as an ICY block; none before a title
    uint64_t titleVersion = 0;                               // 0 until a title is set
};

// The listeners being streamed to, kept lean because there may be thousands: each is a bare socket, a position in
// the stream and a little ICY state, with no buffer of its own. Sends never block; a listener whose socket is full
// is sent the rest as soon as it drains. One epoll set watches every listener for that and for leaving, and is
// itself watched by the server's event loop. A listener that falls more than `mostBehindBytes` behind is dropped.
// Every call comes from the server's thread; a listener that goes is closed and its name added to `gone`.
class ListenerSet {
public:
    ListenerSet(size_t mostBehindBytes, int metaInterval);
    ~ListenerSet();
    ListenerSet(const ListenerSet&) = delete;
    ListenerSet& operator=(const ListenerSet&) = delete;

    // The epoll set: readable when a listener needs attention; see attend().
    int readiness() const { return m_epoll; }
    size_t size() const { return m_listeners.size(); }

    // Takes the socket, and sends it what it is due. `prelude` (the response headers) goes before the sound, which
    // starts at `position`.
    void add(int socket, std::string name, uint64_t position, bool wantsMetadata,
             std::shared_ptr<const std::string> prelude, const ListenerFeed& feed, std::vector<std::string>& gone);
    // Sends every listener what has come since, and drops those too far behind.
    void serveAll(const ListenerFeed& feed, std::vector<std::string>& gone);
    // Handles what the epoll set reports: listeners that went, sent something or can take more. True when more is
    // left to handle, to be called again soon.
    bool attend(const ListenerFeed& feed, std::vector<std::string>& gone);
    // Drops the listener of that name, or every listener for an empty name.
    void remove(const std::string& name, std::vector<std::string>& gone);
    // Listeners that closed their sending side: each has either left for good or only half-closed, which only a
    // send can tell (a gone listener answers it with a reset, which the epoll set then reports).
    size_t halfClosed() const { return m_halfClosed.size(); }
    // Sends those listeners what they are due now, so the ones that left show at once.
    void probeHalfClosed(const ListenerFeed& feed, std::vector<std::string>& gone);

private:
    struct Listener {
        std::string name;
        uint64_t position = 0;                    // the next sound byte to send
        uint64_t titleVersion = 0;                // of the last title block sent
        std::shared_ptr<const std::string> owed;  // headers or a metadata block not wholly sent, from owedSent
        uint32_t owedSent = 0;
        uint16_t sinceMetadata = 0;  // sound bytes since the last metadata block
        bool wantsMetadata = false;
        bool watchingReads = true;     // until it closes its sending side: it still receives
        bool waitingWritable = false;  // its socket was full
    };
    using Listeners = std::unordered_map<int, Listener>;

    // False when the listener is gone or too far behind.
    bool send(int socket, Listener& listener, const ListenerFeed& feed);
    bool tooFarBehind(const Listener& listener, const ListenerFeed& feed) const;
    // False when the socket failed.
    bool drainReads(int socket, Listener& listener, const ListenerFeed& feed, bool& more);
    // Sets what the epoll set waits for on the listener.
    void watch(int socket, Listener& listener, bool reads, bool writable);
    void drop(Listeners::iterator it, std::vector<std::string>& gone);

    size_t m_mostBehindBytes;
    uint16_t m_metaInterval;
    int m_epoll = -1;
    Listeners m_listeners;                 // by socket
    std::unordered_set<int> m_halfClosed;  // sockets of listeners that closed their sending side
    std::shared_ptr<const std::string> m_emptyBlock;
};

}  // namespace engine
