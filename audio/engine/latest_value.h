#pragma once

#include <atomic>
#include <cstdint>

namespace engine {

// The newest of a stream of values from one writer thread to one reader thread, through three buffers: the writer
// fills its own and swaps it in, the reader swaps out the newest when there is one. Nobody waits or allocates, and
// a value the reader never picked up is simply replaced.
template <typename T>
class LatestValue {
public:
    // Writer side.
    void publish(const T& value) {
        m_buffers[m_writing] = value;
        m_writing = m_middle.exchange(static_cast<uint8_t>(m_writing | kFresh), std::memory_order_acq_rel) & kIndex;
    }

    // Reader side: the newest value when one arrived since the last call, else null.
    const T* take() {
        if (!(m_middle.load(std::memory_order_relaxed) & kFresh))
            return nullptr;
        m_reading = m_middle.exchange(m_reading, std::memory_order_acq_rel) & kIndex;
        return &m_buffers[m_reading];
    }

private:
    static constexpr uint8_t kIndex = 3;
    static constexpr uint8_t kFresh = 4;
    T m_buffers[3]{};
    uint8_t m_writing = 0;             // writer only
    uint8_t m_reading = 1;             // reader only
    std::atomic<uint8_t> m_middle{2};  // index of the middle buffer, with kFresh when it holds a new value
};

}  // namespace engine
