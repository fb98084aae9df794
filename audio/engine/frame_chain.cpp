/*
 * Finds MPEG audio frame boundaries in a byte stream that arrives in pieces. mpegFrameLength()
 * reads a four-byte header. feed() first drops the bytes still owed to the frame being skipped,
 * then appends the rest to m_window, and scan() consumes that window. When searching, scan()
 * accepts a header only if a matching header sits exactly one frame length later. When synced, it
 * records each frame start and jumps by the frame length. Offsets in m_starts are stream
 * positions: m_windowStart counts every byte dropped or skipped, and starts are appended in
 * increasing order.
 */
#include "audio/engine/frame_chain.h"

#include <algorithm>

namespace engine {

namespace {

// Kilobits per second by [MPEG-1?][layer 1..3][index].
constexpr int kBitrates[2][3][15] = {
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
};
constexpr int kSampleRates[3] = {44100, 48000, 32000};

// What two headers of one stream share: version, layer and sample rate.
bool sameStream(const uint8_t* a, const uint8_t* b) {
    // Byte 1 without its lowest bit, and only the sample-rate bits of byte 2, are compared.
    // Bitrate and padding may change from one frame to the next, so they are left out.
    return (a[1] & 0xFE) == (b[1] & 0xFE) && (a[2] & 0x0C) == (b[2] & 0x0C);
}

}  // namespace

size_t mpegFrameLength(const uint8_t* h) {
    // The first 11 bits must all be set, which is the frame sync.
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return 0;
    const int version = (h[1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
    const int layer = 4 - ((h[1] >> 1) & 3);
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    // A reserved version, layer, bitrate or rate index gives 0, and so does free format (bitrate
    // index 0), whose length cannot be computed.
    if (version == 1 || layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    const bool mpeg1 = version == 3;
    const long bitrate = kBitrates[mpeg1 ? 1 : 0][layer - 1][bitrateIndex] * 1000L;
    // MPEG-2 halves the table rate and MPEG-2.5 quarters it: for example 44100 becomes 22050 or
    // 11025.
    const long rate = kSampleRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const long padding = (h[2] >> 1) & 1;
    long length = 0;
    // Example: an MPEG-1 Layer III frame at 128 kbps and 44100 Hz takes the last branch, 144 *
    // 128000 / 44100 = 417, so the length is 417, or 418 with padding.
    if (layer == 1)
        length = (12 * bitrate / rate + padding) * 4;
    else if (layer == 3 && !mpeg1)
        length = 72 * bitrate / rate + padding;
    else
        length = 144 * bitrate / rate + padding;
    return static_cast<size_t>(length);
}

void FrameChain::feed(const uint8_t* bytes, size_t count) {
    // The window is always empty while m_skip is nonzero, because scan() sets m_skip only after
    // consuming the whole window. The skipped bytes are counted into m_windowStart without being
    // buffered.
    if (m_skip > 0) {
        const size_t skipped = static_cast<size_t>(std::min<uint64_t>(m_skip, count));
        m_skip -= skipped;
        bytes += skipped;
        count -= skipped;
        m_windowStart += skipped;
    }
    m_window.insert(m_window.end(), bytes, bytes + count);
    scan();
}

void FrameChain::scan() {
    size_t at = 0;
    for (;;) {
        const size_t left = m_window.size() - at;
        // Fewer than four bytes cannot hold a header, so they stay in the window for the next
        // feed().
        if (left < 4)
            break;
        const uint8_t* here = m_window.data() + at;
        const size_t length = mpegFrameLength(here);
        if (m_synced) {
            if (length == 0) {
                m_synced = false;  // the chain broke: search again from here
                continue;
            }
            // The start is recorded before checking that the whole frame has arrived. The rest of
            // the frame is then skipped by later feed() calls through m_skip.
            m_starts.push_back(m_windowStart + at);
            if (left < length) {
                m_skip = length - left;
                at = m_window.size();
                break;
            }
            at += length;
            continue;
        }
        if (length == 0) {
            ++at;
            continue;
        }
        // A candidate counts once the next frame's header is where its length says.
        if (left < length + 4)
            break;
        const uint8_t* next = here + length;
        // A confirmed candidate does not advance `at`: the next pass through the loop records it
        // through the synced branch.
        if (mpegFrameLength(next) != 0 && sameStream(here, next))
            m_synced = true;
        else
            ++at;
    }
    // The bytes before `at` are resolved, so they are dropped and their count moves m_windowStart
    // on.
    m_window.erase(m_window.begin(), m_window.begin() + static_cast<std::ptrdiff_t>(at));
    m_windowStart += at;
}

uint64_t FrameChain::frameAtOrAfter(uint64_t offset, uint64_t fallback) const {
    if (m_starts.empty())
        return fallback;
    // m_starts is ascending, so a binary search works. Example: with starts {0, 417, 835}, offset
    // 500 gives 835 and offset 900 also gives 835, the last start.
    const auto it = std::lower_bound(m_starts.begin(), m_starts.end(), offset);
    return it == m_starts.end() ? m_starts.back() : *it;
}

void FrameChain::forgetBefore(uint64_t offset) {
    while (!m_starts.empty() && m_starts.front() < offset)
        m_starts.pop_front();
}

void FrameChain::reset() {
    *this = FrameChain();
}

}  // namespace engine
