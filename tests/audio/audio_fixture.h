#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "audio/audio_library.h"
#include "audio/engine/engine.h"
#include "tests/support/scripted_prompt.h"
#include "tests/support/wait_for.h"

// Keeps what the engine sends to the sound device (its mix of every playing channel), when asked to.
class CapturingSink : public engine::AudioSink {
public:
    bool write(const float* frames, int count) override {
        std::lock_guard lock(m_mutex);
        if (m_capturing)
            m_frames.insert(m_frames.end(), frames, frames + 2 * count);
        return true;
    }
    void capture(bool on) {
        std::lock_guard lock(m_mutex);
        m_capturing = on;
        if (on)
            m_frames.clear();
    }
    std::vector<float> frames() {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }

private:
    std::mutex m_mutex;
    bool m_capturing = false;
    std::vector<float> m_frames;
};

// An engine on the fast clock and no device, so a track plays in milliseconds; a temporary folder for fixtures.
class AudioFixture : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    // Runs the GUI thread's events until `done` holds or 20 s pass.

    QTemporaryDir dir;
    CapturingSink* output = new CapturingSink;  // owned by the engine
    engine::Engine engine{engine::makeFastClock(), std::unique_ptr<engine::AudioSink>(output)};
    AudioLibrary library{engine};
    ScriptedPrompt prompt;
};

// Root mean square of one channel of interleaved stereo frames.
double rms(const std::vector<float>& frames, int channel);
// The frequency of the strongest component of one channel, by counting rising zero crossings.
double dominantFrequency(const std::vector<float>& frames, int channel);
