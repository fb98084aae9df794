/*
 * A sound source that blocks reads until a test opens it. `read` polls a shared flag every
 * millisecond, then streams a 1 kHz sine tone at half of full scale. `interrupt` releases a
 * waiting read, which then returns zero frames.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "audio/engine/decoder.h"
#include "audio/engine/sine_source.h"

namespace test_support {

// A source that gives nothing until it is opened, like a drive waking up or a stalled network.
class GatedSource : public engine::SoundSource {
public:
    explicit GatedSource(std::shared_ptr<std::atomic<bool>> open) : m_open(std::move(open)), m_tone(tone()) {}
    const engine::SourceInfo& info() const override { return m_info; }
    int read(float* out, int maxFrames) override {
        // The flag is shared through a pointer, so a test can open the gate from another thread
        // while a read waits here.
        while (!*m_open && !m_interrupted)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_interrupted ? 0 : m_tone.read(out, maxFrames);
    }
    bool seek(double) override { return false; }
    void interrupt() override { m_interrupted = true; }

private:
    static std::shared_ptr<engine::ToneSettings> tone() {
        auto settings = std::make_shared<engine::ToneSettings>();
        settings->amplitude = 16384;
        settings->frequencyHz = 1000;
        return settings;
    }
    std::shared_ptr<std::atomic<bool>> m_open;
    std::atomic<bool> m_interrupted{false};
    engine::SineSource m_tone;
    engine::SourceInfo m_info{engine::kSampleRate, engine::kChannels, -1, -1};
};

}  // namespace test_support
