#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace engine {

// The length in bytes of the MPEG audio frame whose header starts at `header` (four bytes), or 0 when they are
// no header whose length is known (reserved values, free format).
size_t mpegFrameLength(const uint8_t* header);

// Follows the chain of MPEG audio frames through a stream given in pieces: it finds a first header that the next
// frame's header confirms, then steps from frame to frame by their lengths, and searches again only where the
// chain breaks. A header pattern inside a frame's data is never taken for a frame. Remembers where the frames
// start, by stream offset, back to what forget() allows.
class FrameChain {
public:
    void feed(const uint8_t* bytes, size_t count);
    // The first frame start at or after `offset`, or of the last frame when none is; `fallback` when none is known.
    uint64_t frameAtOrAfter(uint64_t offset, uint64_t fallback) const;
    // Frame starts before `offset` are no longer needed.
    void forgetBefore(uint64_t offset);
    void reset();
    const std::deque<uint64_t>& starts() const { return m_starts; }

private:
    void scan();

    std::deque<uint64_t> m_starts;
    uint64_t m_skip = 0;            // bytes of the current frame still to come before the next header
    bool m_synced = false;          // the chain is followed, not searched
    std::vector<uint8_t> m_window;  // bytes not yet resolved, from m_windowStart
    uint64_t m_windowStart = 0;
};

}  // namespace engine
