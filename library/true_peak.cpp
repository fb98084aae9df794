/*
 * Measures the true peak of interleaved stereo float frames, in blocks of at most kMostFrames per
 * channel. Each channel's buffer keeps the last kHistory samples before the block, so the 12-tap
 * filter sees across block edges. oversample() runs only when the bound from filterGain() says the
 * block could raise m_peak.
 */
#include "library/true_peak.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMostFrames = 4096;
constexpr int kHistory = TruePeakMeter::kTaps - 1;

// The four phases of the 48-tap interpolator of ITU-R BS.1770 (annex 2).
constexpr float kFilter[TruePeakMeter::kPhases][TruePeakMeter::kTaps] = {
    {0.0017089843750f, 0.0109863281250f, -0.0196533203125f, 0.0332031250000f, -0.0594482421875f, 0.1373291015625f,
     0.9721679687500f, -0.1022949218750f, 0.0476074218750f, -0.0266113281250f, 0.0148925781250f, -0.0083007812500f},
    {-0.0291748046875f, 0.0292968750000f, -0.0517578125000f, 0.0891113281250f, -0.1665039062500f, 0.4650878906250f,
     0.7797851562500f, -0.2003173828125f, 0.1015625000000f, -0.0582275390625f, 0.0330810546875f, -0.0189208984375f},
    {-0.0189208984375f, 0.0330810546875f, -0.0582275390625f, 0.1015625000000f, -0.2003173828125f, 0.7797851562500f,
     0.4650878906250f, -0.1665039062500f, 0.0891113281250f, -0.0517578125000f, 0.0292968750000f, -0.0291748046875f},
    {-0.0083007812500f, 0.0148925781250f, -0.0266113281250f, 0.0476074218750f, -0.1022949218750f, 0.9721679687500f,
     0.1373291015625f, -0.0594482421875f, 0.0332031250000f, -0.0196533203125f, 0.0109863281250f, 0.0017089843750f},
};

// No output of the filter can exceed its input's peak times the largest sum of magnitudes over the phases.
float filterGain() {
    // The magnitudes of each phase sum to about 1.43 or about 2.02, so the gain is about 2.02.
    float most = 0;
    for (const auto& phase : kFilter) {
        float sum = 0;
        for (float c : phase)
            sum += std::fabs(c);
        most = std::max(most, sum);
    }
    return most;
}

const float kFilterGain = filterGain();

}  // namespace

void TruePeakMeter::consume(const float* samples, int frames) {
    // Zero or negative frames do nothing.
    while (frames > 0) {
        const int n = std::min(frames, kMostFrames);
        for (int c = 0; c < 2; ++c) {
            float* x = m_signal[static_cast<size_t>(c)].data();
            float samplePeak = 0;
            for (int i = 0; i < n; ++i) {
                x[kHistory + i] = samples[2 * i + c];
                samplePeak = std::max(samplePeak, std::fabs(x[kHistory + i]));
            }
            // The window includes the history because the filter outputs for this block also read
            // the 11 samples before it.
            float windowPeak = samplePeak;
            for (int i = 0; i < kHistory; ++i)
                windowPeak = std::max(windowPeak, std::fabs(x[i]));
            m_peak = std::max(m_peak, samplePeak);
            // Example: with m_peak 0.9, a window peak of 0.4 gives about 0.81 and is skipped,
            // while 0.5 gives about 1.01 and is oversampled.
            if (windowPeak * kFilterGain > m_peak)
                oversample(c, n);
            // Keeps the block's last 11 samples as the next block's history, which starts as
            // zeros.
            std::copy_n(x + n, kHistory, x);
        }
        samples += static_cast<ptrdiff_t>(n) * 2;
        frames -= n;
    }
}

void TruePeakMeter::oversample(int channel, int frames) {
    const float* x = m_signal[static_cast<size_t>(channel)].data();
    float* out = m_out.data();
    float peak = m_peak;
    for (const auto& phase : kFilter) {
        // out[i] becomes the sum over k of phase[k] times x[i + k], so output i uses the buffer
        // samples from i to i + 11.
        std::fill_n(out, frames, 0.0f);
        // Tap by tap over the block: plain multiply-adds the compiler turns into vector code.
        for (int k = 0; k < kTaps; ++k) {
            const float c = phase[k];
            const float* in = x + k;
            for (int i = 0; i < frames; ++i)
                out[i] += c * in[i];
        }
        for (int i = 0; i < frames; ++i)
            peak = std::max(peak, std::fabs(out[i]));
    }
    m_peak = peak;
}
