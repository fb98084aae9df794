// The listener server on its own, with plain sockets for clients: built a second time with ThreadSanitizer.
#include "audio/engine/stream_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine/frame_chain.h"
#include "audio/engine/listener_protocol.h"

namespace {

using namespace std::chrono_literals;
using engine::StreamServer;

// A listener over a plain socket; port 0 leaves it unconnected.
class Client {
public:
    // The socket exists even for port 0, so a later connectTo() can use it; a receive buffer is
    // set before connecting, while it still applies to the connection.
    explicit Client(uint16_t port, int receiveBuffer = 0) {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0)
            setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        if (port != 0)
            connectTo(port);
    }
    ~Client() { close(m_fd); }

    void connectTo(uint16_t port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }

    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of SIGPIPE, which
    // would end the test process; the result is ignored.
    void send(const std::string& text) { (void)::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL); }
    // Ends only the sending direction: the server reads end of stream while the client can still
    // receive.
    void halfClose() { shutdown(m_fd, SHUT_WR); }

    // Reads until `count` bytes came, the peer closed, or the time ran out.
    std::string read(size_t count, std::chrono::milliseconds within = 5s) {
        std::string got;
        const auto until = std::chrono::steady_clock::now() + within;
        // Polls in 50 ms slices so the deadline is checked even while nothing arrives.
        while (got.size() < count && std::chrono::steady_clock::now() < until) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            char buffer[65536];
            // Never asks for more than is still missing, so at most `count` bytes are returned.
            const ssize_t n = ::recv(m_fd, buffer, std::min(sizeof buffer, count - got.size()), 0);
            // 0 is an orderly close, a negative value an error; both mark the peer closed and end
            // the read.
            if (n <= 0) {
                closedByPeer = true;
                break;
            }
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }

    bool connected = false;
    bool closedByPeer = false;

private:
    int m_fd = -1;
};

// Frames of a 128 kbit/s 44100 Hz MPEG-1 layer III stream: a header, then filler.
std::vector<uint8_t> mp3Bytes(size_t count) {
    // Filler with a 4-byte frame header every 417 bytes, the length mpegFrameLength gives that
    // header; a header goes only where it fits, e.g. count 1000 gets them at 0, 417 and 834.
    std::vector<uint8_t> bytes(count, 0x55);
    for (size_t at = 0; at + 4 < count; at += 417) {
        bytes[at] = 0xFF;
        bytes[at + 1] = 0xFB;
        bytes[at + 2] = 0x90;
        bytes[at + 3] = 0x64;
    }
    return bytes;
}

class StreamServerTest : public ::testing::Test {
protected:
    // The server member is declared after mutex, arrived and events, so its callback finds them
    // built and they outlive it. Port 0 picks a free port, three listeners at most, and
    // requestTime 1s bounds how long a connection may take to send its request.
    StreamServerTest() {
        StreamServer::Settings settings;
        settings.port = 0;
        settings.maxClients = 3;
        settings.requestTime = 1s;
        port = server.start(settings);
    }
    std::vector<StreamServer::Event> seen() {
        std::lock_guard lock(mutex);
        return events;
    }
    size_t count(StreamServer::Event::Kind kind) {
        std::lock_guard lock(mutex);
        return countLocked(kind);
    }
    // Caller holds `mutex`.
    size_t countLocked(StreamServer::Event::Kind kind) const {
        return static_cast<size_t>(
            std::count_if(events.begin(), events.end(), [kind](auto& e) { return e.kind == kind; }));
    }
    // Whether `n` events of `kind` came within the time.
    bool waitFor(StreamServer::Event::Kind kind, size_t n, std::chrono::milliseconds within = 5s) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, within, [&] { return countLocked(kind) >= n; });
    }
    // A listener that closed shows when the server next writes to it.
    bool pushUntil(StreamServer::Event::Kind kind, size_t n) {
        // Up to 100 pushes of 1000 bytes, each followed by a 50 ms wait, about 5 s in all.
        const auto bytes = mp3Bytes(1000);
        for (int i = 0; i < 100; ++i) {
            server.push(bytes.data(), bytes.size());
            if (waitFor(kind, n, 50ms))
                return true;
        }
        return false;
    }

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<StreamServer::Event> events;
    // The lock covers only the append; waiters are woken after it is released and recount under
    // it.
    StreamServer server{[this](const StreamServer::Event& e) {
        {
            std::lock_guard lock(mutex);
            events.push_back(e);
        }
        arrived.notify_all();
    }};
    uint16_t port = 0;
};

TEST(ListenerProtocol, RequestsAreReadStrictly) {
    using S = engine::ListenerRequest::Status;
    // One row per request: the status parseListenerRequest must give, and whether the request asks
    // for metadata.
    const struct {
        std::string text;
        S status;
        bool meta;
    } cases[] = {
        {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", S::Ok, false},
        {"GET /stream HTTP/1.0\r\nicy-metadata: 1\r\n\r\n", S::Ok, true},
        {"HEAD / HTTP/1.0\r\n\r\n", S::Ok, false},
        {"GET http://127.0.0.1:8000/ HTTP/1.0\r\n\r\n", S::Ok, false},
        {"GET HTTP://radio.example HTTP/1.1\r\n\r\n", S::Ok, false},
        {"GET http:///stream HTTP/1.0\r\n\r\n", S::Malformed, false},
        {"GET ftp://radio.example/ HTTP/1.0\r\n\r\n", S::Malformed, false},
        {"GET / HTTP/1.1\r\nHost: x\r\n", S::Incomplete, false},
        {"POST / HTTP/1.1\r\n\r\n", S::MethodNotAllowed, false},
        {"PUT /control HTTP/1.1\r\n\r\n", S::MethodNotAllowed, false},
        {"POST /control/login HTTP/1.1\r\nContent-Length: 10\r\n\r\npassword=", S::Incomplete, false},
        {"POST /control/login HTTP/1.1\r\nContent-Length: 4097\r\n\r\n", S::BodyTooLarge, false},
        {"POST /control/login HTTP/1.1\r\nContent-Length: -1\r\n\r\n", S::Malformed, false},
        {"hello\r\n\r\n", S::Malformed, false},
        {"GET / HTTP/1.1\r\nno colon here\r\n\r\n", S::Malformed, false},
        {"GET / HTTP/1.1\r\nX: " + std::string(9000, 'a') + "\r\n\r\n", S::TooLarge, false},
        {"GET / HTTP/1.1\r\nX: " + std::string(9000, 'a'), S::TooLarge, false},
    };
    // Only the icy-metadata: 1 row asks for metadata. Absolute http URIs are accepted in either
    // case of the scheme, an empty host or another scheme is malformed, a missing blank line is
    // Incomplete unless already over the size limit, and a body shorter than its Content-Length is
    // Incomplete.
    for (const auto& c : cases) {
        const auto request = engine::parseListenerRequest(c.text);
        EXPECT_EQ(request.status, c.status) << c.text.substr(0, 40);
        EXPECT_EQ(request.wantsMetadata, c.meta) << c.text.substr(0, 40);
    }
}

TEST(ListenerProtocol, BrowsersAtTheRootGetThePagePlayersTheStream) {
    const struct {
        const char* accept;
        bool page;
    } cases[] = {
        {"text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,*/*;q=0.8", true},
        {"text/html", true},
        {"*/*", false},
        {"", false},
        {"audio/mpeg, text/html", false},
        {"text/html;q=0.5, application/octet-stream", false},
        {"TEXT/HTML; q=1", true},
        {"text/html;q=0", false},
        {"audio/*;q=0.1, text/html", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::prefersHtml(c.accept), c.page) << c.accept;
        // An empty Accept sends no Accept header at all.
        const std::string accept = *c.accept ? std::string("Accept: ") + c.accept + "\r\n" : std::string();
        const auto atRoot = engine::parseListenerRequest("GET / HTTP/1.1\r\n" + accept + "\r\n");
        // At "/" the page is chosen exactly when prefersHtml is true for the same header.
        EXPECT_EQ(atRoot.target == engine::ListenerRequest::Target::Player, c.page) << c.accept;
        // Elsewhere a path is the stream whatever the browser prefers.
        const auto elsewhere = engine::parseListenerRequest("GET /stream HTTP/1.1\r\n" + accept + "\r\n");
        EXPECT_EQ(elsewhere.target, engine::ListenerRequest::Target::Stream) << c.accept;
    }
}

TEST(ListenerProtocol, RemoteControlRequestsCarryTheirFormAndCookie) {
    // Two Cookie headers in different letter case are joined with "; ", the query is split off the
    // path, and the 11-byte body is read by its Content-Length.
    const auto request = engine::parseListenerRequest(
        "POST /control/command?x=1 HTTP/1.1\r\nCookie: a=1\r\ncookie: b=2\r\nContent-Length: 11\r\n\r\naction=next");
    ASSERT_EQ(request.status, engine::ListenerRequest::Status::Ok);
    EXPECT_EQ(request.target, engine::ListenerRequest::Target::Control);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/control/command");
    EXPECT_EQ(request.query, "x=1");
    EXPECT_EQ(request.cookie, "a=1; b=2");
    EXPECT_EQ(request.body, "action=next");
}

TEST(ListenerProtocol, MetadataBlocksAndFrameStarts) {
    // A block is one length byte counting 16-byte rows, then the text padded with NUL: the empty
    // title's 15 characters fill one row, 17 bytes in all.
    EXPECT_EQ(engine::icyBlock(""), std::string("\x01StreamTitle='';\0", 17));
    const std::string block = engine::icyBlock("Кино - Группа крови");
    EXPECT_EQ(block.size() % 16, 1u);
    EXPECT_EQ(static_cast<size_t>(block[0]) * 16 + 1, block.size());
    EXPECT_NE(block.find("StreamTitle='Кино - Группа крови';"), std::string::npos);
    // A quote and a semicolon would end StreamTitle early, so both are removed from the title.
    EXPECT_EQ(engine::icyBlock("it's; done").substr(1, 23), "StreamTitle='its done';");
    // The length byte cannot exceed 255, so a long title is cut to 1 + 255 · 16 = 4081 bytes.
    EXPECT_EQ(engine::icyBlock(std::string(5000, 'x')).size(), 1u + 255 * 16);
}

// MPEG-1 layer III frames at 128 kbit/s, 44100 Hz, padded now and then as an encoder pads them. Each frame's data
// holds its number and the pattern of a header, which a search for headers would take for a frame.
struct FramedStream {
    std::vector<uint8_t> bytes;
    std::vector<size_t> starts;
};

// A fixed seed gives the same stream each run. About one frame in three is padded to 418 bytes,
// with the header byte that says so; bytes 4 to 7 hold the frame number, most significant first.
FramedStream framedStream(size_t frames, unsigned seed) {
    std::mt19937 random(seed);
    FramedStream stream;
    for (size_t i = 0; i < frames; ++i) {
        const bool padded = random() % 3 == 0;
        std::vector<uint8_t> frame(padded ? 418 : 417);
        for (auto& b : frame)
            b = static_cast<uint8_t>(random());
        frame[0] = 0xFF;
        frame[1] = 0xFB;
        frame[2] = padded ? 0x92 : 0x90;
        frame[3] = 0x64;
        for (int k = 0; k < 4; ++k)
            frame[static_cast<size_t>(4 + k)] = static_cast<uint8_t>(i >> (8 * (3 - k)));
        // The fake header lands between offset 8 and size − 5: after the number and wholly inside
        // the frame, e.g. 8 + r % 405 for 417 bytes.
        const size_t fake = 8 + random() % (frame.size() - 12);
        const std::array<uint8_t, 4> pattern{0xFF, 0xFB, 0x90, 0x64};
        std::copy(pattern.begin(), pattern.end(), frame.begin() + static_cast<std::ptrdiff_t>(fake));
        // Each real frame's offset, the answer a frame search must reproduce.
        stream.starts.push_back(stream.bytes.size());
        stream.bytes.insert(stream.bytes.end(), frame.begin(), frame.end());
    }
    return stream;
}

TEST(FrameChain, FollowsFramesAndIgnoresHeaderPatternsInsideThem) {
    EXPECT_EQ(engine::mpegFrameLength(std::array<uint8_t, 4>{0xFF, 0xFB, 0x90, 0x64}.data()), 417u);
    EXPECT_EQ(engine::mpegFrameLength(std::array<uint8_t, 4>{0xFF, 0xFB, 0x92, 0x64}.data()), 418u);
    EXPECT_EQ(engine::mpegFrameLength(std::array<uint8_t, 4>{0xFF, 0xF3, 0x80, 0x64}.data()),
              208u);  // MPEG-2, 64 kbit/s, 22050 Hz
    // This header gives 0, a length a chain cannot follow.
    EXPECT_EQ(engine::mpegFrameLength(std::array<uint8_t, 4>{0xFF, 0xFB, 0xF0, 0x64}.data()), 0u);
    const FramedStream stream = framedStream(200, 1);
    // Garbage before the first frame, a break in the middle, all given in uneven pieces.
    std::vector<uint8_t> bytes = {0x12, 0xFF, 0xFB, 0x90, 0x64, 0x00, 0x34};
    const size_t lead = bytes.size();
    // 100 · 417 bytes end inside a frame whenever an earlier frame was padded; every frame
    // starting before the cut still counts as found.
    bytes.insert(bytes.end(), stream.bytes.begin(), stream.bytes.begin() + 100 * 417);
    const size_t broken = bytes.size();
    // 333 zero bytes break the chain; after them the whole stream begins again.
    bytes.insert(bytes.end(), 333, 0x00);
    const size_t resumed = bytes.size();
    bytes.insert(bytes.end(), stream.bytes.begin(), stream.bytes.end());
    engine::FrameChain chain;
    std::mt19937 random(2);
    // Pieces of 1 to 900 bytes, so headers and frames are split across feed calls.
    for (size_t at = 0; at < bytes.size();) {
        const size_t n = std::min<size_t>(1 + random() % 900, bytes.size() - at);
        chain.feed(bytes.data() + at, n);
        at += n;
    }
    // Expected starts are offsets in `bytes`: lead + start before the break, resumed + start for
    // the copy after it.
    std::vector<uint64_t> expected;
    for (const size_t start : stream.starts)
        if (start < broken - lead)
            expected.push_back(lead + start);
    for (const size_t start : stream.starts)
        expected.push_back(resumed + start);
    EXPECT_EQ(std::vector<uint64_t>(chain.starts().begin(), chain.starts().end()), expected);
    // One byte past the first frame's start, the frame at or after it is the second.
    EXPECT_EQ(chain.frameAtOrAfter(lead + 1, 0), lead + stream.starts[1]);
    // After forgetBefore the earliest remembered start is the first at or after the given offset.
    chain.forgetBefore(resumed);
    EXPECT_EQ(chain.starts().front(), resumed);
}

TEST_F(StreamServerTest, ListenersGetHeadersBurstAndLiveBytes) {
    ASSERT_NE(port, 0);
    // 100000 bytes are pushed before anyone listens, so the new listener first gets a burst of
    // what is already there.
    const auto early = mp3Bytes(100000);
    server.push(early.data(), early.size());
    Client listener(port);
    listener.send("GET / HTTP/1.0\r\n\r\n");
    std::string got = listener.read(1000, 1s);
    ASSERT_NE(got.find("\r\n\r\n"), std::string::npos);
    ASSERT_NE(got.find("HTTP/1.0 200 OK"), std::string::npos);
    EXPECT_NE(got.find("Content-Type: audio/mpeg"), std::string::npos);
    EXPECT_NE(got.find("icy-br:128"), std::string::npos);
    // No icy-metaint without the Icy-MetaData request header.
    EXPECT_EQ(got.find("icy-metaint"), std::string::npos);
    const std::string burst = got.substr(got.find("\r\n\r\n") + 4) + listener.read(32000, 1s);
    ASSERT_GE(burst.size(), 31000u);
    EXPECT_EQ(static_cast<uint8_t>(burst[0]), 0xFF) << "the burst starts at a frame";
    ASSERT_TRUE(waitFor(StreamServer::Event::Kind::Connected, 1));
    // The event names the client by address and port.
    EXPECT_EQ(seen()[0].client.rfind("127.0.0.1:", 0), 0u);
}

// Listeners that come at any moment start on a whole frame, with metadata or without.
TEST(StreamServerBurst, EveryListenerStartsOnAFrame) {
    StreamServer server([](const StreamServer::Event&) {});
    StreamServer::Settings settings;
    settings.port = 0;
    // 100 places, far more than the listeners the loop makes one at a time.
    settings.maxClients = 100;
    const uint16_t port = server.start(settings);
    ASSERT_NE(port, 0);
    const FramedStream stream = framedStream(3000, 3);
    std::mt19937 random(4);
    size_t pushed = 0;
    auto pushSome = [&](size_t most) {
        const size_t n = std::min<size_t>(1 + random() % most, stream.bytes.size() - pushed);
        server.push(stream.bytes.data() + pushed, n);
        pushed += n;
    };
    int checked = 0;
    for (int i = 0; i < 30; ++i) {
        // Before listener i the stream is pushed up to 30000 + 35000 · i bytes, in pieces of 1 to
        // 2500, so each joins at a different point with pieces ending anywhere inside frames.
        while (pushed < stream.bytes.size() && pushed < 30000 + static_cast<size_t>(i) * 35000)
            pushSome(2500);
        Client listener(port);
        // Every other listener asks for metadata; the first block would come 16000 bytes in,
        // beyond the 1000 checked, so both kinds compare raw stream bytes.
        const bool metadata = i % 2 == 1;
        listener.send(metadata ? "GET / HTTP/1.0\r\nIcy-MetaData: 1\r\n\r\n" : "GET / HTTP/1.0\r\n\r\n");
        std::string got = listener.read(1000, 2s);
        const size_t headerEnd = got.find("\r\n\r\n");
        ASSERT_NE(headerEnd, std::string::npos);
        // Reads until 1000 body bytes follow the headers.
        got += listener.read(headerEnd + 4 + 1000 - got.size());
        ASSERT_GE(got.size(), headerEnd + 4 + 1000);
        const std::string body = got.substr(headerEnd + 4, 1000);
        // The frame's number names the offset the listener should have started at.
        size_t frame = 0;
        // The number at bytes 4 to 7 names a real frame, and the 1000 bytes must equal the stream
        // from that frame's start, so starting at a fake header fails here.
        for (int k = 0; k < 4; ++k)
            frame = frame << 8 | static_cast<uint8_t>(body[static_cast<size_t>(4 + k)]);
        ASSERT_LT(frame, stream.starts.size()) << "listener " << i;
        const auto* at = stream.bytes.data() + stream.starts[frame];
        EXPECT_EQ(body, std::string(reinterpret_cast<const char*>(at), 1000)) << "listener " << i;
        ++checked;
    }
    EXPECT_EQ(checked, 30);
}

TEST_F(StreamServerTest, MetadataBlocksCarryTheTitle) {
    // Set before the listener arrives, so the first block already carries it.
    server.setTitle("ДДТ - Осень");
    Client listener(port);
    listener.send("GET / HTTP/1.1\r\nIcy-MetaData: 1\r\n\r\n");
    ASSERT_TRUE(waitFor(StreamServer::Event::Kind::Connected, 1));
    const auto bytes = mp3Bytes(40000);
    server.push(bytes.data(), bytes.size());
    const std::string got = listener.read(40000);
    const size_t body = got.find("\r\n\r\n") + 4;
    // Metadata comes every 16000 body bytes.
    ASSERT_NE(got.find("icy-metaint:16000"), std::string::npos);
    ASSERT_GT(got.size(), body + 16000 + 64);
    // The block's first byte counts its 16-byte rows, so its length is 1 + 16 · that byte.
    const std::string block = got.substr(body + 16000, 1 + static_cast<uint8_t>(got[body + 16000]) * 16);
    EXPECT_NE(block.find("StreamTitle='ДДТ - Осень';"), std::string::npos);
    EXPECT_EQ(got[body + 16000 + block.size() + 16000], '\0') << "an unchanged title sends an empty block";
}

TEST_F(StreamServerTest, BadRequestsAreAnsweredAndClosedWithoutHarm) {
    // A working listener first, to show the bad requests below leave it alone.
    Client good(port);
    good.send("GET / HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(waitFor(StreamServer::Event::Kind::Connected, 1));
    const struct {
        std::string request;
        const char* status;
    } cases[] = {{"BLAH\r\n\r\n", "400"},
                 {"PUT / HTTP/1.0\r\n\r\n", "405"},
                 {"GET / HTTP/1.0\r\nX: " + std::string(9000, 'a') + "\r\n\r\n", "431"},
                 {"", "408"}};
    // Rows cover a malformed request line (400), PUT (405), a header over the size limit (431) and
    // a client that sends nothing until the fixture's 1 s request time runs out (408).
    for (const auto& c : cases) {
        Client bad(port);
        if (!c.request.empty())
            bad.send(c.request);
        const std::string answer = bad.read(200, 3s);
        EXPECT_NE(answer.find(std::string("HTTP/1.0 ") + c.status), std::string::npos) << c.status;
        // One more read waits for the server to close the connection after its answer.
        bad.read(1, 2s);
        EXPECT_TRUE(bad.closedByPeer) << c.status;
    }
    const auto bytes = mp3Bytes(5000);
    server.push(bytes.data(), bytes.size());
    EXPECT_GE(good.read(5000).size(), 5000u);
    // No Departed: none of the bad requests became a listener.
    EXPECT_EQ(count(StreamServer::Event::Kind::Departed), 0u);
}

TEST_F(StreamServerTest, TheLimitRefusesAndALeavingListenerMakesRoom) {
    std::vector<std::unique_ptr<Client>> clients;
    // Three listeners fill the fixture's limit of three.
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<Client>(port));
        clients.back()->send("GET / HTTP/1.0\r\n\r\n");
    }
    ASSERT_TRUE(waitFor(StreamServer::Event::Kind::Connected, 3));
    Client extra(port);
    extra.send("GET / HTTP/1.0\r\n\r\n");
    // A fourth is answered 503 and reported as Refused.
    EXPECT_NE(extra.read(100).find("503"), std::string::npos);
    ASSERT_TRUE(waitFor(StreamServer::Event::Kind::Refused, 1));
    // Destroying the last client closes its socket; pushUntil writes until the server notices it
    // left.
    clients.pop_back();
    ASSERT_TRUE(pushUntil(StreamServer::Event::Kind::Departed, 1));
    Client next(port);
    next.send("GET / HTTP/1.0\r\n\r\n");
    // The freed place goes to the next listener: the fourth Connected event.
    ASSERT_TRUE(waitFor(StreamServer::Event::Kind::Connected, 4));
    // With an empty name the Departed count goes from 1 to 4, so all three remaining listeners are
    // let go.
    server.kick("");
    ASSERT_TRUE(waitFor(StreamServer::Event::Kind::Departed, 4));
}

TEST_F(StreamServerTest, AListenerThatHalfClosesAfterItsRequestKeepsReceiving) {
    Client listener(port);
    listener.send("GET / HTTP/1.0\r\n\r\n");
    // The request is complete before the write side closes, so the end of stream read next must
    // not end the listener.
    listener.halfClose();
    ASSERT_TRUE(waitFor(StreamServer::Event::Kind::Connected, 1));
    const std::string headers = listener.read(1000, 1s);
    ASSERT_NE(headers.find("200 OK"), std::string::npos);
    const auto bytes = mp3Bytes(20000);
    server.push(bytes.data(), bytes.size());
    // The body bytes that came with the headers plus this read make 20000: every pushed byte
    // arrives.
    EXPECT_EQ(listener.read(20000).size(), 20000u - (headers.size() - headers.find("\r\n\r\n") - 4));
    EXPECT_EQ(count(StreamServer::Event::Kind::Departed), 0u);
}

TEST_F(StreamServerTest, ALeavingListenerFreesItsPlaceAtOnceAndAHalfClosedOneKeepsItsOwn) {
    // The stream flows, as the encoder's does.
    std::atomic<bool> flowing{true};
    // Pushes 800 bytes every 50 ms until the end of the test, so writes to every listener keep
    // happening.
    std::thread encoder([&] {
        const auto bytes = mp3Bytes(800);
        while (flowing) {
            server.push(bytes.data(), bytes.size());
            std::this_thread::sleep_for(50ms);
        }
    });
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<Client>(port));
        clients.back()->send("GET / HTTP/1.0\r\n\r\n");
    }
    ASSERT_TRUE(waitFor(StreamServer::Event::Kind::Connected, 3));
    // The first listener half-closes and the second closes entirely.
    clients[0]->halfClose();
    clients[1].reset();
    Client next(port);
    next.send("GET / HTTP/1.0\r\n\r\n");
    EXPECT_NE(next.read(100).find("200 OK"), std::string::npos) << "the place of the one who left";
    Client extra(port);
    extra.send("GET / HTTP/1.0\r\n\r\n");
    EXPECT_NE(extra.read(100).find("503"), std::string::npos) << "the half-closed one still holds its place";
    // Drains what is already buffered for the half-closed listener, then expects more to keep
    // coming.
    const size_t before = clients[0]->read(1000000, 300ms).size();
    EXPECT_GT(before, 0u);
    EXPECT_GT(clients[0]->read(4000).size(), 0u) << "and still listens";
    EXPECT_FALSE(clients[0]->closedByPeer);
    // Exactly one Departed: the closed listener, not the half-closed one.
    EXPECT_EQ(count(StreamServer::Event::Kind::Departed), 1u);
    // The pushing thread uses `server` and is joined before the fixture goes away.
    flowing = false;
    encoder.join();
}

TEST_F(StreamServerTest, EventsCarryTheStartTheyBelongTo) {
    // run() identifies the current start; each event carries the run it came from.
    const uint64_t first = server.run();
    Client one(port);
    one.send("GET / HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(waitFor(StreamServer::Event::Kind::Connected, 1));
    StreamServer::Settings settings;
    settings.port = 0;
    // A second start on a new port, with no stop in between, begins a new run; `port` is updated
    // for `two`.
    port = server.start(settings);
    EXPECT_NE(server.run(), first);
    Client two(port);
    two.send("GET / HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(waitFor(StreamServer::Event::Kind::Connected, 2));
    const auto told = seen();
    // The first listener's event keeps the old run, the second's has the new one.
    EXPECT_EQ(told.front().run, first);
    EXPECT_EQ(told.back().run, server.run());
}

TEST_F(StreamServerTest, SilentConnectionsBeyondTheCapCloseTheOldest) {
    std::vector<std::unique_ptr<Client>> silent;
    // One more silent connection than the server keeps waiting for a request; none sends anything.
    for (size_t i = 0; i <= StreamServer::kMostWaitingConnections; ++i)
        silent.push_back(std::make_unique<Client>(port));
    silent.front()->read(1, 5s);
    // The oldest is the one closed to make room.
    EXPECT_TRUE(silent.front()->closedByPeer);
    silent.back()->send("GET / HTTP/1.0\r\n\r\n");
    // The newest, kept, still gets a normal answer.
    EXPECT_NE(silent.back()->read(100).find("200 OK"), std::string::npos);
}

// Too many open files: accepting fails while no descriptor is free, and works again once one is.
TEST_F(StreamServerTest, AcceptingResumesAfterTheDescriptorsRanOut) {
    // The fixture is used once before the descriptors run out: the sanitizer's first type check of it may need to
    // open a file.
    ASSERT_EQ(count(StreamServer::Event::Kind::AcceptFailed), 0u);
    rlimit saved{};
    // The saved limit is restored before any assertion can end the test, so later tests get their
    // descriptors back.
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    Client listener(0);  // its socket before the descriptors run out; the server's end is what fails
    rlimit low = saved;
    // At most 4096 open descriptors, so the loop below can take every free one.
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 4096);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> hogs;
    // Opens /dev/null until open fails; EMFILE confirms the failure came from the limit.
    for (int fd; hogs.size() < 4096 && (fd = open("/dev/null", O_RDONLY)) >= 0;)
        hogs.push_back(fd);
    const bool ranOut = errno == EMFILE;
    // The connection completes in the kernel's listen backlog even now; only the server's accept
    // needs a descriptor, and that is what fails.
    listener.connectTo(port);
    listener.send("GET / HTTP/1.0\r\n\r\n");
    // Waited for while still exhausted; the descriptors are freed only after.
    const bool failed = waitFor(StreamServer::Event::Kind::AcceptFailed, 1);
    for (const int fd : hogs)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_TRUE(ranOut);
    ASSERT_TRUE(listener.connected);
    ASSERT_TRUE(failed);
    // With descriptors free again, the same connection is accepted and answered without
    // reconnecting.
    EXPECT_NE(listener.read(100).find("200 OK"), std::string::npos);
    ASSERT_TRUE(waitFor(StreamServer::Event::Kind::Connected, 1));
    EXPECT_EQ(count(StreamServer::Event::Kind::AcceptFailed), 1u) << "the cause is told once";
}

TEST_F(StreamServerTest, AListenerThatStopsReadingIsDroppedAndOthersGoOn) {
    // A 4096-byte receive buffer and no reads: data for it backs up on the server quickly.
    Client stalled(port, 4096);
    stalled.send("GET / HTTP/1.0\r\n\r\n");
    Client reader(port);
    reader.send("GET / HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(waitFor(StreamServer::Event::Kind::Connected, 2));
    std::atomic<size_t> received{0};
    // A second thread keeps `reader` drained, up to 200 reads of 100 ms each, until all 150 chunks
    // have arrived.
    std::thread reading([&] {
        for (int i = 0; i < 200 && received < 150u * 16384; ++i)
            received += reader.read(1 << 20, 100ms).size();
    });
    const auto chunk = mp3Bytes(16384);
    // 150 chunks of 16384 bytes, about 2.4 MB, 10 ms apart.
    for (int i = 0; i < 150; ++i) {
        server.push(chunk.data(), chunk.size());
        std::this_thread::sleep_for(10ms);
    }
    reading.join();
    ASSERT_TRUE(waitFor(StreamServer::Event::Kind::Departed, 1));
    const auto departed = seen();
    EXPECT_GE(received.load(), 150u * 16384);
    // Three events in all: two Connected and one Departed for the stalled listener, so the reader
    // is never dropped.
    EXPECT_EQ(departed.size(), 3u);
    EXPECT_EQ(departed.back().kind, StreamServer::Event::Kind::Departed);
}

}  // namespace

namespace {

// The documents beside the stream: answered whole, with HEAD too, and never taken for listeners.
TEST_F(StreamServerTest, StatusAndListenLinksAreNoListeners) {
    Client listener(port);
    // /live is a stream path, so this is the one listener the status counts.
    listener.send("GET /live HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(waitFor(StreamServer::Event::Kind::Connected, 1));
    StreamServer::StationStatus status;
    status.onAir = true;
    status.artist = "Кино";
    status.title = "Звезда \"по имени\" Солнце";
    status.positionSeconds = 12.5;
    status.lengthSeconds = 225;
    status.nextArtist = "ДДТ";
    status.nextTitle = "Осень";
    status.onAirSeconds = 3600;
    status.recent = {{"Кино", "Звезда", "2026-12-13T11:30:00+03:00"}, {"A\r\nSet-Cookie: x", "</script>", "t"}};
    server.setStationStatus(status);
    const struct {
        std::string request;
        std::vector<std::string> expected;
    } cases[] = {
        {"GET /status.json HTTP/1.1\r\nHost: 127.0.0.1:8000\r\n\r\n",
         {"Content-Type: application/json; charset=utf-8", "Access-Control-Allow-Origin: *",
          R"({"station":"Marvolin","onAir":true,"track":{"artist":"Кино","title":"Звезда \"по имени\" Солнце",)"
          R"("position":12.5,"length":225.0},"next":{"artist":"ДДТ","title":"Осень"},"listeners":1,"peak":1,)"
          R"("onAirSeconds":3600,"recent":[{"artist":"Кино","title":"Звезда","start":"2026-12-13T11:30:00+03:00"},)"
          R"({"artist":"A\u000d\u000aSet-Cookie: x","title":"</script>","start":"t"}]})"}},
        {"GET /listen.m3u HTTP/1.1\r\nHost: radio.example:8123\r\n\r\n",
         {"Content-Type: audio/x-mpegurl", "#EXTM3U\r\n#EXTINF:-1,Marvolin\r\nhttp://radio.example:8123/\r\n"}},
        {"GET /listen.pls?x=1 HTTP/1.0\r\n\r\n",
         {"Content-Type: audio/x-scpls", "File1=http://127.0.0.1:" + std::to_string(port) + "/\r\n"}},
        {"GET /listen.m3u HTTP/1.1\r\nHost: a/b\r\n\r\n", {"http://127.0.0.1:" + std::to_string(port) + "/"}},
    };
    for (const auto& c : cases) {
        Client client(port);
        client.send(c.request);
        const std::string answer = client.read(4000, 3s);
        // A document is answered once and its connection closed.
        EXPECT_TRUE(client.closedByPeer) << c.request;
        EXPECT_EQ(answer.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << answer;
        const std::string body = answer.substr(answer.find("\r\n\r\n") + 4);
        // Content-Length matches the body received.
        EXPECT_NE(answer.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
        for (const auto& text : c.expected)
            EXPECT_NE(answer.find(text), std::string::npos) << answer;
        std::string head = c.request;
        // The same request as HEAD must give the identical headers and nothing more.
        head.replace(0, 3, "HEAD");
        Client headClient(port);
        headClient.send(head);
        const std::string headAnswer = headClient.read(4000, 3s);
        EXPECT_EQ(headAnswer, answer.substr(0, answer.find("\r\n\r\n") + 4)) << "HEAD: the headers alone";
    }
    // The limit of three is not touched by any of them, and they raised no events.
    std::vector<std::unique_ptr<Client>> more;
    // Two more listeners reach three Connected: the documents took none of the three places.
    for (int i = 0; i < 2; ++i) {
        more.push_back(std::make_unique<Client>(port));
        more.back()->send("GET / HTTP/1.0\r\n\r\n");
    }
    ASSERT_TRUE(waitFor(StreamServer::Event::Kind::Connected, 3));
    // Exactly three events, all Connected: documents raise none.
    EXPECT_EQ(seen().size(), 3u);
    Client status2(port);
    status2.send("GET /status.json HTTP/1.0\r\n\r\n");
    // The counts now show all three listeners, peak included.
    EXPECT_NE(status2.read(4000, 3s).find(R"("listeners":3,"peak":3)"), std::string::npos);
}

TEST_F(StreamServerTest, TheListenerPageIsADocumentAndTheRootStaysTheStreamForPlayers) {
    const std::string browser = "Accept: text/html,application/xhtml+xml,*/*;q=0.8\r\n";
    // Each ask opens a fresh client and reads up to 4000 bytes for 2 s; the client closes when the
    // lambda returns.
    auto ask = [this](const std::string& request) {
        Client client(port);
        client.send(request);
        std::string answer = client.read(4000, 2s);
        return answer;
    };
    // No page set: "/player" is not found, a browser at "/" hears the stream.
    EXPECT_EQ(ask("GET /player HTTP/1.0\r\n\r\n").rfind("HTTP/1.0 404", 0), 0u);
    // Before a page is set, even a browser's Accept at "/" gets the stream.
    EXPECT_NE(ask("GET / HTTP/1.0\r\n" + browser + "\r\n").find("audio/mpeg"), std::string::npos);
    // The page's body and its Content-Security-Policy value are both served as given.
    server.setListenerPage(StreamServer::WebPage{"<p>Радио</p>", "default-src 'none'"});
    // The page answers /player with or without a query, and "/" for a browser.
    for (const std::string& request :
         {std::string("GET /player HTTP/1.0\r\n\r\n"), "GET / HTTP/1.1\r\n" + browser + "\r\n",
          std::string("GET /player?x HTTP/1.0\r\n\r\n")}) {
        const std::string answer = ask(request);
        EXPECT_EQ(answer.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << answer;
        for (const char* text :
             {"Content-Type: text/html; charset=utf-8", "Content-Security-Policy: default-src 'none'",
              "X-Frame-Options: DENY", "<p>Радио</p>"})
            EXPECT_NE(answer.find(text), std::string::npos) << text;
    }
    EXPECT_NE(ask("GET / HTTP/1.0\r\nAccept: */*\r\n\r\n").find("audio/mpeg"), std::string::npos);
    // The two streams asked for above were listeners; the pages were not.
    EXPECT_TRUE(pushUntil(StreamServer::Event::Kind::Departed, 2));
    // Only the two stream requests count as listeners; the page answers raise no Connected events.
    EXPECT_EQ(count(StreamServer::Event::Kind::Connected), 2u);
}

TEST_F(StreamServerTest, RemoteControlRequestsAreHandedOnAnsweredLaterAndBounded) {
    std::mutex handed;
    std::vector<std::pair<StreamServer::WebRequest, StreamServer::Reply>> requests;
    // The handler stores each request with its Reply; the answer is given later and from another
    // thread.
    server.setWebControl([&](const StreamServer::WebRequest& request, StreamServer::Reply reply) {
        std::lock_guard lock(handed);
        requests.emplace_back(request, std::move(reply));
    });
    auto handedCount = [&] {
        std::lock_guard lock(handed);
        return requests.size();
    };
    Client first(port);
    // The body comes in two sends; the request is handed on only once all 5 bytes of its
    // Content-Length are there.
    first.send("POST /control/login HTTP/1.1\r\nCookie: s=1\r\nContent-Length: 5\r\n\r\nab");
    first.send("cde");
    for (int i = 0; i < 100 && handedCount() < 1; ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(handedCount(), 1u);
    {
        std::lock_guard lock(handed);
        EXPECT_EQ(requests[0].first.body, "abcde");
        EXPECT_EQ(requests[0].first.cookie, "s=1");
        // The address is the peer's IP without its port.
        EXPECT_EQ(requests[0].first.address, "127.0.0.1");
        // The reply is called on another thread, and its text reaches the client verbatim.
        std::thread([reply = requests[0].second] { reply("HTTP/1.0 303 See Other\r\n\r\n"); }).join();
    }
    EXPECT_EQ(first.read(100, 2s), "HTTP/1.0 303 See Other\r\n\r\n");
    // Unanswered ones fill the queue; beyond it a request is refused at once, and each unanswered one ends in a
    // 503 when its time is up.
    std::vector<std::unique_ptr<Client>> waiting;
    // Fills the queue of unanswered control requests up to kMostControlRequests.
    for (int i = 0; i < StreamServer::kMostControlRequests; ++i) {
        waiting.push_back(std::make_unique<Client>(port));
        waiting.back()->send("GET /control HTTP/1.0\r\n\r\n");
    }
    for (int i = 0; i < 100 && handedCount() < 1u + StreamServer::kMostControlRequests; ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(handedCount(), 1u + StreamServer::kMostControlRequests);
    Client beyond(port);
    beyond.send("GET /control HTTP/1.0\r\n\r\n");
    // Beyond the bound, an immediate 503.
    EXPECT_EQ(beyond.read(100, 500ms).rfind("HTTP/1.0 503", 0), 0u);
    // The oldest waiting request gets its 503 when its time runs out.
    EXPECT_EQ(waiting.front()->read(100, 3s).rfind("HTTP/1.0 503", 0), 0u);
    // Answers that come after the time or after a stop are dropped.
    std::lock_guard lock(handed);
    // requests[1] belongs to the waiting client already answered 503, so this reply goes nowhere.
    requests[1].second("late");
    server.stop();
    // A reply after stop() must do nothing.
    requests[2].second("after the stop");
    // Control requests never count as listeners.
    EXPECT_EQ(count(StreamServer::Event::Kind::Connected), 0u);
}

}  // namespace
