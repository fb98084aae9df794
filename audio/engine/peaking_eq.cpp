#include "audio/engine/peaking_eq.h"

#include <cmath>

#include "audio/engine/decoder.h"

namespace engine {

void PeakingEq::design(Filter& f) {
    // The peaking filter of R. Bristow-Johnson's cookbook, with the width in octaves.
    const double w0 = 2 * M_PI * std::min<double>(f.band.centreHz, kSampleRate * 0.49) / kSampleRate;
    const double a = std::pow(10.0, f.band.gainDb / 40.0);
    const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2 * f.band.widthOctaves * w0 / std::sin(w0));
    const double a0 = 1 + alpha / a;
    f.b0 = (1 + alpha * a) / a0;
    f.b1 = -2 * std::cos(w0) / a0;
    f.b2 = (1 - alpha * a) / a0;
    f.a1 = -2 * std::cos(w0) / a0;
    f.a2 = (1 - alpha / a) / a0;
}

void PeakingEq::setBands(const std::vector<PeakingBand>& bands) {
    // Bands that stay keep their filter state, so a gain change does not click.
    std::vector<Filter> filters(bands.size());
    for (size_t i = 0; i < bands.size(); ++i) {
        if (i < m_filters.size())
            filters[i] = m_filters[i];
        filters[i].band = bands[i];
        design(filters[i]);
    }
    m_filters = std::move(filters);
}

void PeakingEq::process(float* frames, int count) {
    for (Filter& f : m_filters) {
        if (f.band.gainDb == 0)
            continue;
        for (int i = 0; i < count; ++i) {
            for (int c = 0; c < kChannels; ++c) {
                float& s = frames[i * kChannels + c];
                const double y = f.b0 * s + f.b1 * f.x1[c] + f.b2 * f.x2[c] - f.a1 * f.y1[c] - f.a2 * f.y2[c];
                f.x2[c] = f.x1[c];
                f.x1[c] = s;
                f.y2[c] = f.y1[c];
                f.y1[c] = y;
                s = static_cast<float>(y);
            }
        }
    }
}

}  // namespace engine
