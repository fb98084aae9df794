#include "audio/engine/listener_set.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace engine {

namespace {

constexpr size_t kMostPieces = 64;        // stream pieces in one send
constexpr size_t kMostEvents = 64;        // epoll events handled in one call
constexpr size_t kMostReadsPerTurn = 16;  // of what a listener sends us, before others have their turn

}  // namespace

ListenerSet::ListenerSet(size_t mostBehindBytes, int metaInterval)
    : m_mostBehindBytes(mostBehindBytes),
      m_metaInterval(static_cast<uint16_t>(metaInterval)),
      m_epoll(epoll_create1(EPOLL_CLOEXEC)),
      m_emptyBlock(std::make_shared<const std::string>(1, '\0')) {}

ListenerSet::~ListenerSet() {
    for (const auto& [socket, listener] : m_listeners) {
        ::shutdown(socket, SHUT_RDWR);
        ::close(socket);
    }
    if (m_epoll >= 0)
        ::close(m_epoll);
}

void ListenerSet::add(int socket, std::string name, uint64_t position, bool wantsMetadata,
                      std::shared_ptr<const std::string> prelude, const ListenerFeed& feed,
                      std::vector<std::string>& gone) {
    Listener listener;
    listener.name = std::move(name);
    listener.position = position;
    listener.wantsMetadata = wantsMetadata;
    listener.owed = std::move(prelude);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = socket;
    if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, socket, &event) != 0) {
        ::close(socket);
        gone.push_back(std::move(listener.name));
        return;
    }
    const auto it = m_listeners.insert_or_assign(socket, std::move(listener)).first;
    if (!send(socket, it->second, feed))
        drop(it, gone);
}

void ListenerSet::serveAll(const ListenerFeed& feed, std::vector<std::string>& gone) {
    for (auto it = m_listeners.begin(); it != m_listeners.end();) {
        auto current = it++;
        Listener& listener = current->second;
        // One waiting for its socket to drain is sent more then; here it is only seen whether it fell too far behind.
        const bool ok = listener.waitingWritable ? !tooFarBehind(listener, feed) : send(current->first, listener, feed);
        if (!ok)
            drop(current, gone);
    }
}

bool ListenerSet::attend(const ListenerFeed& feed, std::vector<std::string>& gone) {
    std::array<epoll_event, kMostEvents> events;
    const int count = epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()), 0);
    bool more = count == static_cast<int>(events.size());
    for (int i = 0; i < count; ++i) {
        const epoll_event& event = events[static_cast<size_t>(i)];
        const auto it = m_listeners.find(event.data.fd);
        if (it == m_listeners.end())
            continue;  // dropped by an earlier event of this call
        bool ok = (event.events & (EPOLLERR | EPOLLHUP)) == 0;
        if (ok && (event.events & EPOLLIN))
            ok = drainReads(it->first, it->second, feed, more);
        if (ok && (event.events & EPOLLOUT))
            ok = send(it->first, it->second, feed);
        if (!ok)
            drop(it, gone);
    }
    return more;
}

void ListenerSet::probeHalfClosed(const ListenerFeed& feed, std::vector<std::string>& gone) {
    for (auto at = m_halfClosed.begin(); at != m_halfClosed.end();) {
        const int socket = *at++;
        const auto it = m_listeners.find(socket);
        if (it != m_listeners.end() && !it->second.waitingWritable && !send(socket, it->second, feed))
            drop(it, gone);
    }
}

void ListenerSet::remove(const std::string& name, std::vector<std::string>& gone) {
    for (auto it = m_listeners.begin(); it != m_listeners.end();) {
        auto current = it++;
        if (name.empty() || current->second.name == name)
            drop(current, gone);
    }
}

bool ListenerSet::send(int socket, Listener& listener, const ListenerFeed& feed) {
    const auto& chunks = feed.chunks;
    for (;;) {
        if (tooFarBehind(listener, feed))
            return false;
        std::array<iovec, kMostPieces + 2> pieces;
        size_t count = 0;
        size_t owed = 0;
        if (listener.owed) {
            owed = listener.owed->size() - listener.owedSent;
            pieces[count++] = {const_cast<char*>(listener.owed->data() + listener.owedSent), owed};
        }
        // The sound up to the next metadata point, from the piece that holds the position.
        const size_t room = listener.wantsMetadata ? size_t{m_metaInterval} - listener.sinceMetadata : SIZE_MAX;
        auto it = std::upper_bound(chunks.begin(), chunks.end(), listener.position,
                                   [](uint64_t at, const auto& chunk) { return at < chunk->start; });
        if (it == chunks.begin() && it != chunks.end())
            return false;  // older than anything kept
        if (it != chunks.begin())
            --it;
        size_t sound = 0;
        for (; it != chunks.end() && sound < room && count < kMostPieces; ++it) {
            const StreamChunk& chunk = **it;
            const uint64_t from = listener.position + sound;
            if (from >= chunk.start + chunk.bytes.size())
                continue;
            const size_t offset = static_cast<size_t>(from - chunk.start);
            const size_t n = std::min(chunk.bytes.size() - offset, room - sound);
            pieces[count++] = {const_cast<uint8_t*>(chunk.bytes.data() + offset), n};
            sound += n;
        }
        std::shared_ptr<const std::string> block;
        if (listener.wantsMetadata && sound == room) {
            block = listener.titleVersion != feed.titleVersion ? feed.titleBlock : m_emptyBlock;
            pieces[count++] = {const_cast<char*>(block->data()), block->size()};
        }
        if (count == 0) {
            watch(socket, listener, listener.watchingReads, false);
            return true;  // sent all there is
        }
        msghdr message{};
        message.msg_iov = pieces.data();
        message.msg_iovlen = count;
        const ssize_t result = sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        size_t sent = result < 0 ? 0 : static_cast<size_t>(result);
        const size_t total = owed + sound + (block ? block->size() : 0);
        const bool whole = sent == total;
        const size_t owedTaken = std::min(sent, owed);
        sent -= owedTaken;
        listener.owedSent += static_cast<uint32_t>(owedTaken);
        if (listener.owed && listener.owedSent == listener.owed->size()) {
            listener.owed.reset();
            listener.owedSent = 0;
        }
        const size_t soundTaken = std::min(sent, sound);
        sent -= soundTaken;
        listener.position += soundTaken;
        listener.sinceMetadata = static_cast<uint16_t>(listener.sinceMetadata + soundTaken);
        if (block && soundTaken == sound) {
            // The block is due from here on, whole or in part.
            if (block != m_emptyBlock)
                listener.titleVersion = feed.titleVersion;
            listener.sinceMetadata = 0;
            if (sent < block->size()) {
                listener.owed = std::move(block);
                listener.owedSent = static_cast<uint32_t>(sent);
            }
        }
        if (!whole) {
            watch(socket, listener, listener.watchingReads, true);
            return true;
        }
    }
}

bool ListenerSet::tooFarBehind(const Listener& listener, const ListenerFeed& feed) const {
    return feed.head > listener.position + m_mostBehindBytes;
}

bool ListenerSet::drainReads(int socket, Listener& listener, const ListenerFeed& feed, bool& more) {
    // A listener sends nothing after its request: what comes is read and let go. The end of its sending side alone
    // (a half-close after the request) is not leaving; a listener that is really gone shows at a send.
    std::array<char, 4096> scratch;
    for (size_t reads = 0; reads < kMostReadsPerTurn; ++reads) {
        const ssize_t n = recv(socket, scratch.data(), scratch.size(), MSG_DONTWAIT);
        if (n > 0)
            continue;
        if (n == 0) {
            watch(socket, listener, false, listener.waitingWritable);
            m_halfClosed.insert(socket);
            // Whether it left shows at the next send; sent now, its place is free as soon as the reset comes.
            return send(socket, listener, feed);
        }
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
    more = true;
    return true;
}

void ListenerSet::watch(int socket, Listener& listener, bool reads, bool writable) {
    if (listener.watchingReads == reads && listener.waitingWritable == writable)
        return;
    listener.watchingReads = reads;
    listener.waitingWritable = writable;
    epoll_event event{};
    event.events = (reads ? uint32_t{EPOLLIN} : 0u) | (writable ? uint32_t{EPOLLOUT} : 0u);
    event.data.fd = socket;
    epoll_ctl(m_epoll, EPOLL_CTL_MOD, socket, &event);
}

void ListenerSet::drop(Listeners::iterator it, std::vector<std::string>& gone) {
    // Said out loud rather than left to close(): a socket another process still holds would stay open, and in
    // the epoll set under a number the next listener gets.
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, it->first, nullptr);
    m_halfClosed.erase(it->first);
    ::shutdown(it->first, SHUT_RDWR);
    ::close(it->first);
    gone.push_back(std::move(it->second.name));
    m_listeners.erase(it);
}

}  // namespace engine
