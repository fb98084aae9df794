// Connects many listeners to a stream on 127.0.0.1 and reads at the stream's pace for a while:
// listener_load PORT PATH COUNT SECONDS. Prints "listening" once every listener has connected, then after SECONDS
// how many connected, were dropped, or fell behind real time, and how many received a first sound byte that starts
// an MPEG audio frame header. Listeners that connected early are read while the others connect.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/engine/open_file_limit.h"

namespace {

struct Listener {
    int fd = -1;
    size_t bytes = 0;
    bool closed = false;
    std::string head;     // the response until its headers end
    int firstFrame = -1;  // whether the first sound bytes were a frame header: -1 not known yet
};

// The start of an MPEG audio frame header: the sync bits and no reserved version, layer, rate or bit rate.
bool frameHeader(const unsigned char* h) {
    return h[0] == 0xFF && (h[1] & 0xE0) == 0xE0 && ((h[1] >> 3) & 3) != 1 && ((h[1] >> 1) & 3) != 0 &&
           (h[2] >> 4) != 15 && ((h[2] >> 2) & 3) != 3;
}

// Keeps the response's first bytes until the headers and two sound bytes are in, then judges them.
void look(Listener& l, const char* bytes, size_t count) {
    if (l.firstFrame >= 0)
        return;
    l.head.append(bytes, std::min<size_t>(count, 16384));
    const size_t end = l.head.find("\r\n\r\n");
    if (end != std::string::npos && l.head.size() >= end + 4 + 3) {
        l.firstFrame = frameHeader(reinterpret_cast<const unsigned char*>(l.head.data() + end + 4)) ? 1 : 0;
        l.head.clear();
        l.head.shrink_to_fit();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5)
        return 2;
    const int port = std::stoi(argv[1]);
    const std::string path = argv[2];
    const int count = std::stoi(argv[3]);
    const int seconds = std::stoi(argv[4]);
    engine::raiseOpenFileLimit();  // a descriptor per listener, thousands of them
    const int epoll = epoll_create1(0);
    std::vector<Listener> listeners(static_cast<size_t>(count));
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    std::vector<epoll_event> events(1024);
    std::vector<char> buffer(65536);
    auto readReady = [&](int waitMs) {
        const int n = epoll_wait(epoll, events.data(), static_cast<int>(events.size()), waitMs);
        for (int i = 0; i < n; ++i) {
            Listener& l = listeners[events[static_cast<size_t>(i)].data.u32];
            for (;;) {
                const ssize_t got = recv(l.fd, buffer.data(), buffer.size(), 0);
                if (got > 0) {
                    look(l, buffer.data(), static_cast<size_t>(got));
                    l.bytes += static_cast<size_t>(got);
                    continue;
                }
                if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                    l.closed = true;
                    epoll_ctl(epoll, EPOLL_CTL_DEL, l.fd, nullptr);
                }
                break;
            }
        }
    };
    int connected = 0;
    for (int i = 0; i < count; ++i) {
        Listener& l = listeners[static_cast<size_t>(i)];
        l.fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(l.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            l.closed = true;
            continue;
        }
        ++connected;
        (void)send(l.fd, request.data(), request.size(), MSG_NOSIGNAL);
        fcntl(l.fd, F_SETFL, O_NONBLOCK);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u32 = static_cast<uint32_t>(i);
        epoll_ctl(epoll, EPOLL_CTL_ADD, l.fd, &event);
        readReady(0);  // a server slow to accept must not leave the first listeners unread
    }
    std::printf("listening\n");
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end)
        readReady(100);
    // A listener that kept up received at least the stream's bytes for the time after its start-up second.
    const size_t expected = static_cast<size_t>(16000) * static_cast<size_t>(seconds - 1);
    int dropped = 0;
    int late = 0;
    int onFrame = 0;
    for (const Listener& l : listeners) {
        onFrame += l.firstFrame == 1;
        dropped += l.closed;
        late += !l.closed && l.bytes < expected;
        close(l.fd);
    }
    std::printf("connected %d dropped %d late %d first-byte-frame %d\n", connected, dropped, late, onFrame);
    return 0;
}
