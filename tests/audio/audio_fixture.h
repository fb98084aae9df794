#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "audio/audio_library.h"
#include "audio/engine/engine.h"
#include "tests/support/scripted_prompt.h"

// An engine on the fast clock and no device, so a track plays in milliseconds; a temporary folder for fixtures.
class AudioFixture : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    // Runs the GUI thread's events until `done` holds or 20 s pass.
    template <typename Pred>
    bool waitFor(Pred done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }

    QTemporaryDir dir;
    engine::Engine engine{engine::makeFastClock(), engine::makeNullSink()};
    AudioLibrary library{engine};
    ScriptedPrompt prompt;
};

// Root mean square of one channel of interleaved stereo frames.
double rms(const std::vector<float>& frames, int channel);
// The frequency of the strongest component of one channel, by counting rising zero crossings.
double dominantFrequency(const std::vector<float>& frames, int channel);
