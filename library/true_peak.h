#pragma once

#include <array>

#include "library/sound_analysis.h"

// The true peak of stereo sound: the largest magnitude of the signal oversampled four times with the
// interpolation filter of the loudness standard. A block whose sample peak cannot lead to more than the peak found
// so far, whatever its samples are, is not oversampled: that leaves the figure exact and saves most of the work.
class TruePeakMeter : public BlockConsumer {
public:
    static constexpr int kPhases = 4;
    static constexpr int kTaps = 12;

    void consume(const float* samples, int frames) override;
    // Linear, 1.0 = full scale; 0 before any sound.
    double peak() const { return m_peak; }

private:
    void oversample(int channel, int frames);

    std::array<std::array<float, kTaps - 1 + 4096>, 2> m_signal{};  // per channel: history, then the block
    std::array<float, 4096> m_out{};
    float m_peak = 0;
};
