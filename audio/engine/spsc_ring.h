#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>

namespace engine {

// A fixed ring between exactly one producer thread and one consumer thread. Neither side ever waits or
// allocates: a full ring refuses a push, an empty one yields nothing. Slots can be filled and read in place, so a
// large element (a decoded chunk) is never copied twice.
template <typename T>
class SpscRing {
public:
    explicit SpscRing(size_t capacity) : m_capacity(capacity), m_slots(std::make_unique<T[]>(capacity)) {}
    SpscRing(const SpscRing&) = delete;
    SpscRing& operator=(const SpscRing&) = delete;

    size_t capacity() const { return m_capacity; }

    // Producer side.
    size_t writable() const {
        return m_capacity - (m_written.load(std::memory_order_relaxed) - m_read.load(std::memory_order_acquire));
    }
    // The next free slot, or null when the ring is full; it counts once commitWrite() is called.
    T* writeSlot() {
        return writable() > 0 ? &m_slots[m_written.load(std::memory_order_relaxed) % m_capacity] : nullptr;
    }
    void commitWrite(size_t count = 1) { m_written.fetch_add(count, std::memory_order_release); }
    // All of `count` items, or none when they do not fit.
    bool pushAll(const T* items, size_t count) {
        if (writable() < count)
            return false;
        const size_t at = m_written.load(std::memory_order_relaxed) % m_capacity;
        const size_t first = std::min(count, m_capacity - at);
        std::copy_n(items, first, &m_slots[at]);
        std::copy_n(items + first, count - first, &m_slots[0]);
        commitWrite(count);
        return true;
    }

    // Consumer side.
    size_t readable() const {
        return m_written.load(std::memory_order_acquire) - m_read.load(std::memory_order_relaxed);
    }
    // The oldest filled slot, or null when the ring is empty; it is freed once commitRead() is called.
    T* readSlot() { return readable() > 0 ? &m_slots[m_read.load(std::memory_order_relaxed) % m_capacity] : nullptr; }
    void commitRead(size_t count = 1) { m_read.fetch_add(count, std::memory_order_release); }
    // Up to `count` items; how many were taken.
    size_t pop(T* out, size_t count) {
        const size_t n = std::min(count, readable());
        const size_t at = m_read.load(std::memory_order_relaxed) % m_capacity;
        const size_t first = std::min(n, m_capacity - at);
        std::copy_n(&m_slots[at], first, out);
        std::copy_n(&m_slots[0], n - first, out + first);
        commitRead(n);
        return n;
    }

private:
    const size_t m_capacity;
    std::unique_ptr<T[]> m_slots;
    // Running counts; their difference is the fill. Apart, so the two sides do not share a cache line.
    alignas(64) std::atomic<size_t> m_written{0};
    alignas(64) std::atomic<size_t> m_read{0};
};

}  // namespace engine
