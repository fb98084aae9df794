/*
 * Generates the tone frame by frame, reading frequency and amplitude once per call, so changes
 * take effect at the next block. The phase stays within 0 to 1 across calls.
 */
#include "audio/engine/sine_source.h"

#include <cmath>

namespace engine {

int SineSource::read(float* out, int maxFrames) {
    const double step = static_cast<double>(m_settings->frequencyHz.load()) / kSampleRate;
    const int amplitude = m_settings->amplitude.load();
    for (int i = 0; i < maxFrames; ++i) {
        const auto sample = static_cast<int>(std::trunc(std::sin(2 * M_PI * m_phase) * amplitude));
        out[2 * i] = out[2 * i + 1] = static_cast<float>(sample) / 32768.0f;
        m_phase += step;
        if (m_phase >= 1)
            m_phase -= 1;
    }
    return maxFrames;
}

}  // namespace engine
