#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "audio/audio_library.h"
#include "audio/bass_simple_fx.h"
#include "audio/engine/audio_sink.h"
#include "audio/engine/engine.h"
#include "tests/support/keeping_sink.h"
#include "tests/support/mp3_fixture.h"
#include "vis/station_visuals.h"

// The station's player on an engine that the test drives itself, block by block, with the visuals over it.
class VisFixture : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    // Plays a tone made by the real lame and renders `frames` of it, so the visuals see its sound.
    void playTone(double amplitude, double frequency = 1000, int frames = 8192) {
        const QString file =
            path(QString::number(amplitude) + u'_' + QString::number(frequency) + QStringLiteral(".mp3"));
        makeTone(file, {.seconds = 4, .frequency = frequency, .amplitude = amplitude});
        ASSERT_TRUE(player.Play(file).ok());
        ASSERT_EQ(player.Status(), PlayerStatus::Playing);
        render(frames);
    }
    // Renders `frames`, calling `afterBlock` after each block.
    void render(int frames, const std::function<void()>& afterBlock = {}) {
        for (int done = 0; done < frames; done += engine::Engine::kBlockFrames) {
            QElapsedTimer waited;
            waited.start();
            while (!engine.ready(player.Stream()) && waited.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            engine.render(engine::Engine::kBlockFrames);
            if (afterBlock)
                afterBlock();
        }
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    KeepingSink* sink = new KeepingSink;  // owned by the engine
    engine::Engine engine{nullptr, std::unique_ptr<engine::AudioSink>(sink)};
    AudioLibrary library{engine};
    TBassSimpleFX player{library};
    StationVisuals visuals{player, dir.path() + u'/'};
};

// Pixels of `image` in a column or row that differ from black.
inline int litInColumn(const QImage& image, int x) {
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        lit += image.pixelColor(x, y) != QColor(Qt::black);
    return lit;
}
inline int litInRow(const QImage& image, int y) {
    int lit = 0;
    for (int x = 0; x < image.width(); ++x)
        lit += image.pixelColor(x, y) != QColor(Qt::black);
    return lit;
}
