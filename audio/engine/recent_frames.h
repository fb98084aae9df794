#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace engine {

// The last processed frames of a channel, for levels, spectra and oscilloscopes. The output thread appends
// without waiting; a reader on another thread copies the newest frames and tries again in the rare case that the
// writer overtook the part it was copying.
class RecentFrames {
public:
    // Frames a reader can ask for; the ring holds twice as many, so the writer rarely overtakes a reader.
    static constexpr int kMostFrames = 4096;

    RecentFrames();

    // Output thread: interleaved stereo frames.
    void append(const float* frames, int count);
    // Any thread: the newest `count` frames (at most kMostFrames), oldest first; silence before anything played.
    void copyNewest(float* frames, int count) const;

private:
    static constexpr uint64_t kRingFrames = 2 * kMostFrames;
    std::unique_ptr<std::atomic<float>[]> m_samples;
    std::atomic<uint64_t> m_started{0};   // frames whose writing has begun
    std::atomic<uint64_t> m_finished{0};  // frames written whole
};

}  // namespace engine
