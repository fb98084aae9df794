#pragma once

#include <cstdint>
#include <vector>

namespace engine {

// A piece of the stream as the encoder gave it; never changed once made, so listeners can be sent from it while
// newer pieces arrive.
struct StreamChunk {
    uint64_t start;  // stream offset of its first byte
    std::vector<uint8_t> bytes;
};

}  // namespace engine
