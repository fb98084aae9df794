// Serves an MP3 file to listeners at its bit rate with the listener server, for the listener benchmark:
// stream_host PORT FILE SECONDS [PREROLL]. The first PREROLL seconds of stream go in at once, as on a station
// that has been on air a while, so the server's stream buffer is full before any listener comes. Prints "ready"
// once listening, and the listener events it saw at the end.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine/open_file_limit.h"
#include "audio/engine/stream_server.h"

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5)
        return 2;
    std::ifstream in(argv[2], std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.empty())
        return 1;
    engine::raiseOpenFileLimit();  // a descriptor per listener, thousands of them
    std::mutex mutex;
    int connected = 0;
    int departed = 0;
    int refused = 0;
    engine::StreamServer server([&](const engine::StreamServer::Event& e) {
        std::lock_guard lock(mutex);
        connected += e.kind == engine::StreamServer::Event::Kind::Connected;
        departed += e.kind == engine::StreamServer::Event::Kind::Departed;
        refused += e.kind == engine::StreamServer::Event::Kind::Refused;
    });
    engine::StreamServer::Settings settings;
    settings.port = static_cast<uint16_t>(std::stoi(argv[1]));
    settings.maxClients = 100000;
    if (server.start(settings) == 0)
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);

    // 128 kbit/s: 16000 bytes a second, pushed in tenths of a second on a steady schedule.
    constexpr size_t kChunk = 1600;
    size_t at = 0;
    const auto pushChunk = [&] {
        std::vector<uint8_t> chunk;
        for (size_t i = 0; i < kChunk; ++i)
            chunk.push_back(file[(at + i) % file.size()]);
        at = (at + kChunk) % file.size();
        server.push(chunk.data(), chunk.size());
    };
    const int preroll = argc == 5 ? std::stoi(argv[4]) : 0;
    for (int tick = 0; tick < 10 * preroll; ++tick)
        pushChunk();
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(std::stoi(argv[3]));
    for (int tick = 0;; ++tick) {
        const auto due = start + std::chrono::milliseconds(100 * tick);
        if (due > end)
            break;
        std::this_thread::sleep_until(due);
        pushChunk();
    }
    std::lock_guard lock(mutex);
    std::printf("connected %d departed %d refused %d\n", connected, departed, refused);
    return 0;
}
