#pragma once

#include <vector>

namespace engine {

// One band of a peaking equalizer: a biquad around a centre frequency, its width in octaves, its gain in dB.
struct PeakingBand {
    float centreHz = 1000;
    float widthOctaves = 0.7f;
    float gainDb = 0;
    bool operator==(const PeakingBand&) const = default;
};

// A chain of peaking bands over interleaved stereo float samples at 44100 Hz. Not thread-safe: the output
// thread owns it.
class PeakingEq {
public:
    static constexpr int kMostBands = 32;

    PeakingEq() { m_filters.reserve(kMostBands); }
    // Up to kMostBands bands; within that no memory is taken, so the output thread may call it.
    void setBands(const PeakingBand* bands, int count);
    void process(float* frames, int count);
    bool empty() const { return m_filters.empty(); }

private:
    struct Filter {
        PeakingBand band;
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double z1[2] = {0, 0}, z2[2] = {0, 0};  // transposed direct form II, per channel
    };
    static void design(Filter& f);
    std::vector<Filter> m_filters;
};

}  // namespace engine
