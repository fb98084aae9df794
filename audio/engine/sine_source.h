#pragma once

#include <atomic>
#include <memory>

#include "audio/engine/decoder.h"
#include "audio/engine/sound_source.h"

namespace engine {

// The tone's settings, shared by the source and its owner, who may change them at any time.
struct ToneSettings {
    std::atomic<int> frequencyHz{250};
    std::atomic<int> amplitude{200};
};

// An endless quiet tone in 16-bit steps: each sample is trunc(sin(2π × phase) × amplitude) of 32767, and the
// phase advances by frequency / 44100 per frame, so the tone has the given frequency.
class SineSource : public SoundSource {
public:
    explicit SineSource(std::shared_ptr<const ToneSettings> settings) : m_settings(std::move(settings)) {}

    const SourceInfo& info() const override { return m_info; }
    int read(float* out, int maxFrames) override;
    bool seek(double) override { return false; }

private:
    std::shared_ptr<const ToneSettings> m_settings;
    double m_phase = 0;
    SourceInfo m_info{kSampleRate, kChannels, -1, -1};
};

}  // namespace engine
