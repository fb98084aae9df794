/*
 * Computes scaled spectrum magnitudes. SpectrumAnalyser makes a kiss_fftr plan and a Hann window
 * once. magnitudes windows the samples into a scratch array, transforms them and scales each bin's
 * length. spectrumMagnitudes checks the size, then builds a throwaway analyser for each call.
 */
#include "audio/engine/spectrum.h"

#include <kiss_fftr.h>

#include <cmath>

namespace engine {

struct SpectrumAnalyser::Plan {
    explicit Plan(int points) : config(kiss_fftr_alloc(points, 0, nullptr, nullptr)), bins(points / 2 + 1) {}
    ~Plan() { kiss_fftr_free(config); }
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;
    kiss_fftr_cfg config;
    std::vector<kiss_fft_cpx> bins;
};

SpectrumAnalyser::SpectrumAnalyser(int points)
    : m_points(points),
      m_plan(std::make_unique<Plan>(points)),
      m_window(static_cast<size_t>(points)),
      m_windowed(static_cast<size_t>(points)) {
    // This is a symmetric Hann window, computed over points - 1, so both end samples are zero.
    for (int i = 0; i < points; ++i)
        m_window[static_cast<size_t>(i)] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / (points - 1)));
}

SpectrumAnalyser::~SpectrumAnalyser() = default;

void SpectrumAnalyser::magnitudes(const float* samples, float* out) {
    for (size_t i = 0; i < m_window.size(); ++i)
        m_windowed[i] = samples[i] * m_window[i];
    kiss_fftr(m_plan->config, m_windowed.data(), m_plan->bins.data());
    // A Hann-windowed sine of amplitude 1 peaks at points / 4.
    const float scale = 4.0f / static_cast<float>(m_points);
    // Only bins 0 to points / 2 - 1 are written, so the last bin of the points / 2 + 1 computed is
    // dropped.
    for (int i = 0; i < m_points / 2; ++i) {
        const kiss_fft_cpx& bin = m_plan->bins[static_cast<size_t>(i)];
        out[i] = std::hypot(bin.r, bin.i) * scale;
    }
}

bool spectrumMagnitudes(const float* samples, int points, float* magnitudes) {
    // Any other size returns false and writes nothing.
    if (points != 256 && points != 512 && points != 1024)
        return false;
    SpectrumAnalyser analyser(points);
    analyser.magnitudes(samples, magnitudes);
    return true;
}

}  // namespace engine
