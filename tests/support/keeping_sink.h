#pragma once

#include <vector>

#include "audio/engine/audio_sink.h"

// Keeps everything the engine hands to the device, for a test that drives the engine itself and reads `kept` on
// the same thread.
class KeepingSink : public engine::AudioSink {
public:
    bool write(const float* frames, int count) override {
        kept.insert(kept.end(), frames, frames + 2 * count);
        return true;
    }
    std::vector<float> kept;
};
