// The listener set on its own, over a local socket pair: no server thread, every send and wait in the test's hands.
#include "audio/engine/listener_set.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/engine/listener_protocol.h"

namespace {

// The socket's small buffer fills every few kilobytes, so sends stop in the middle of the headers, the sound and
// the metadata blocks alike; what the listener reads is still every sound byte with a whole block after each
// 16000 of them.
TEST(ListenerSet, ASocketThatFillsAnywhereStillGetsEverySoundByteAndWholeBlocks) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const int small = 4096;
    setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    constexpr int kInterval = 16000;
    engine::ListenerSet set(512 * 1024, kInterval);

    engine::ListenerFeed feed;
    std::vector<uint8_t> sound(300000);
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = static_cast<uint8_t>(i % 251);
    for (size_t at = 0; at < sound.size(); at += 10000) {
        const auto from = sound.begin() + static_cast<std::ptrdiff_t>(at);
        feed.chunks.push_back(std::make_shared<const engine::StreamChunk>(
            engine::StreamChunk{at, std::vector<uint8_t>(from, from + 10000)}));
    }
    feed.head = sound.size();
    // Long titles make blocks of thousands of bytes, so many a full buffer ends inside one.
    auto titleOf = [](uint64_t version) { return std::string(3000, static_cast<char>('a' + version % 26)); };
    auto retitle = [&](uint64_t version) {
        feed.titleBlock = std::make_shared<const std::string>(engine::icyBlock(titleOf(version)));
        feed.titleVersion = version;
    };
    retitle(1);

    const std::string headers(5000, 'h');
    std::vector<std::string> gone;
    set.add(pair[0], "local", 0, true, std::make_shared<const std::string>(headers), feed, gone);
    std::string received;
    std::string heard;
    std::vector<std::string> blocks;
    size_t parsed = headers.size();
    for (uint64_t turn = 0; turn < 20000 && heard.size() < sound.size(); ++turn) {
        char buffer[1500];
        const ssize_t n = recv(pair[1], buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0)
            received.append(buffer, static_cast<size_t>(n));
        if (turn % 7 == 0)
            retitle(turn + 2);
        set.attend(feed, gone);
        // Sound up to each metadata point, then the block: its length byte, then that many 16-byte rows.
        while (received.size() > parsed) {
            const size_t due = kInterval - heard.size() % kInterval;
            const bool blockNext =
                heard.size() > 0 && heard.size() % kInterval == 0 && blocks.size() < heard.size() / kInterval;
            if (blockNext) {
                const size_t length = 1 + static_cast<uint8_t>(received[parsed]) * size_t{16};
                if (received.size() < parsed + length)
                    break;
                blocks.push_back(received.substr(parsed, length));
                parsed += length;
                continue;
            }
            const size_t take = std::min(due, received.size() - parsed);
            heard += received.substr(parsed, take);
            parsed += take;
        }
    }
    EXPECT_TRUE(gone.empty());
    EXPECT_EQ(received.substr(0, headers.size()), headers);
    ASSERT_EQ(heard.size(), sound.size());
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), heard.begin(),
                           [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
    ASSERT_EQ(blocks.size(), sound.size() / kInterval);
    EXPECT_GT(blocks.front().size(), 1u) << "a new listener hears the title at the first metadata point";
    for (const auto& block : blocks) {
        if (block.size() > 1)
            EXPECT_EQ(block, engine::icyBlock(std::string(3000, block[14]))) << "a whole title block";
        else
            EXPECT_EQ(block, std::string(1, '\0'));
    }
    close(pair[1]);
}

}  // namespace

namespace {

// Whether the peer of `socket` has seen the end of the stream within a short wait.
bool sawEnd(int socket) {
    for (int turn = 0; turn < 50; ++turn) {
        char buffer[4096];
        const ssize_t n = recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0)
            return true;
        if (n < 0)
            usleep(10000);
    }
    return false;
}

// A started encoder inherits our sockets when they are not kept from it; a listener let go must still hear the
// end, and what its old socket does later must not touch the listener that gets the same descriptor number.
TEST(ListenerSet, AListenerLetGoWhileAnotherProcessHoldsItsSocketIsToldAndForgotten) {
    int first[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, first), 0);
    const int inherited = dup(first[0]);  // the child's copy
    engine::ListenerSet set(512 * 1024, 16000);
    engine::ListenerFeed feed;
    std::vector<std::string> gone;
    const auto ok = std::make_shared<const std::string>("HTTP/1.0 200 OK\r\n\r\n");
    const int number = first[0];
    set.add(first[0], "A", 0, false, ok, feed, gone);
    set.remove("A", gone);
    EXPECT_EQ(gone, std::vector<std::string>{"A"});
    EXPECT_TRUE(sawEnd(first[1])) << "kicked, the listener's connection ends";

    int second[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, second), 0);
    ASSERT_EQ(second[0], number) << "the next listener gets the same number";
    set.add(second[0], "B", 0, false, ok, feed, gone);
    close(first[1]);  // the old client goes: its socket, still open in the child, reports the hang-up
    for (int turn = 0; turn < 5; ++turn)
        EXPECT_FALSE(set.attend(feed, gone));
    EXPECT_EQ(gone, std::vector<std::string>{"A"});
    EXPECT_EQ(set.size(), 1u) << "B stays";
    close(inherited);
    close(second[1]);
}

}  // namespace
