/*
 * A lock-free ring of recent frames. Before storing samples, append announces the new end in
 * m_started. It then publishes that end in m_finished. copyNewest copies up to the published end,
 * then checks m_started to see whether the writer has reached any slot it copied; if so, it copies
 * again.
 */
#include "audio/engine/recent_frames.h"

#include <algorithm>

namespace engine {

RecentFrames::RecentFrames() : m_samples(std::make_unique<std::atomic<float>[]>(kRingFrames * 2)) {}

void RecentFrames::append(const float* frames, int count) {
    const uint64_t at = m_finished.load(std::memory_order_relaxed);
    // The new end is raised before any sample is stored, and the fence keeps it ahead of those
    // stores. A reader that checks it after copying will then know these slots may be changing.
    m_started.store(at + static_cast<uint64_t>(count), std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (int i = 0; i < count; ++i) {
        const uint64_t slot = (at + static_cast<uint64_t>(i)) % kRingFrames;
        m_samples[2 * slot].store(frames[2 * i], std::memory_order_relaxed);
        m_samples[2 * slot + 1].store(frames[2 * i + 1], std::memory_order_relaxed);
    }
    m_finished.store(at + static_cast<uint64_t>(count), std::memory_order_release);
}

void RecentFrames::copyNewest(float* frames, int count) const {
    const auto n = static_cast<uint64_t>(std::clamp(count, 0, kMostFrames));
    for (;;) {
        const uint64_t end = m_finished.load(std::memory_order_acquire);
        const uint64_t begin = end >= n ? end - n : 0;
        // For example, with n = 100 and end = 30, begin is 0 and the 30 written frames are
        // preceded by 70 frames of silence.
        const uint64_t silent = n - (end - begin);
        std::fill(frames, frames + 2 * silent, 0.0f);
        for (uint64_t i = 0; i < end - begin; ++i) {
            const uint64_t slot = (begin + i) % kRingFrames;
            frames[2 * (silent + i)] = m_samples[2 * slot].load(std::memory_order_relaxed);
            frames[2 * (silent + i) + 1] = m_samples[2 * slot + 1].load(std::memory_order_relaxed);
        }
        // The fence keeps the sample loads above ahead of the read of m_started. An overwrite that
        // began during the copy is therefore seen.
        std::atomic_thread_fence(std::memory_order_acquire);
        // Valid unless the writer has begun to overwrite the oldest frame that was copied.
        if (m_started.load(std::memory_order_relaxed) - begin <= kRingFrames)
            return;
    }
}

}  // namespace engine
