#include "library/loudness_meter.h"

#include <ebur128.h>

#include <cmath>
#include <mutex>

#include "audio/engine/decoder.h"

namespace {

// ebur128_init rewrites tables shared by every state; one at a time keeps two inits from crossing.
std::mutex g_initMutex;

}  // namespace

struct LoudnessMeter::State {
    ebur128_state* meter = nullptr;
    ~State() {
        if (meter)
            ebur128_destroy(&meter);
    }
};

LoudnessMeter::LoudnessMeter() : m_state(std::make_unique<State>()) {
    std::lock_guard lock(g_initMutex);
    // The histogram keeps memory constant however long the file; true peak is measured by our own meter.
    m_state->meter = ebur128_init(engine::kChannels, engine::kSampleRate,
                                  EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_HISTOGRAM);
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::consume(const float* samples, int frames) {
    if (m_state->meter)
        ebur128_add_frames_float(m_state->meter, samples, static_cast<size_t>(frames));
    m_truePeak.consume(samples, frames);
}

LoudnessFigures LoudnessMeter::figures() const {
    LoudnessFigures result;
    double value = 0;
    if (m_state->meter && ebur128_loudness_global(m_state->meter, &value) == EBUR128_SUCCESS && std::isfinite(value))
        result.loudness = value;
    if (m_state->meter && ebur128_loudness_range(m_state->meter, &value) == EBUR128_SUCCESS && std::isfinite(value))
        result.range = value;
    if (m_truePeak.peak() > 0)
        result.truePeak = 20 * std::log10(m_truePeak.peak());
    return result;
}
