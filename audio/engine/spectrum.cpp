#include "audio/engine/spectrum.h"

#include <kiss_fftr.h>

#include <cmath>
#include <vector>

namespace engine {

bool spectrumMagnitudes(const float* samples, int points, float* magnitudes) {
    if (points != 256 && points != 512 && points != 1024)
        return false;
    kiss_fftr_cfg config = kiss_fftr_alloc(points, 0, nullptr, nullptr);
    if (!config)
        return false;
    std::vector<float> windowed(static_cast<size_t>(points));
    for (int i = 0; i < points; ++i)
        windowed[static_cast<size_t>(i)] =
            samples[i] * static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / (points - 1)));
    std::vector<kiss_fft_cpx> bins(static_cast<size_t>(points / 2 + 1));
    kiss_fftr(config, windowed.data(), bins.data());
    kiss_fftr_free(config);
    // A Hann-windowed sine of amplitude 1 peaks at points / 4.
    const float scale = 4.0f / static_cast<float>(points);
    for (int i = 0; i < points / 2; ++i)
        magnitudes[i] = std::hypot(bins[static_cast<size_t>(i)].r, bins[static_cast<size_t>(i)].i) * scale;
    return true;
}

}  // namespace engine
