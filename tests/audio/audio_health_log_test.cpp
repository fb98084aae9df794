/*
 * Runs AudioHealthLog over an engine with a null sink whose only channel reads from a GatedSource
 * that is held shut. The test renders blocks by hand and counts the gap lines written to
 * Errors.txt after each check.
 */
#include "audio/audio_health_log.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "audio/engine/channel.h"
#include "services/event_log.h"
#include "tests/support/files.h"
#include "tests/support/gated_source.h"

using namespace Qt::StringLiterals;

namespace {

TEST(AudioHealthLog, EachBurstOfGapsIsWrittenOnce) {
    QTemporaryDir dir;
    EventLog log(dir.path() + u'/');
    engine::Engine audio(nullptr, engine::makeNullSink());
    AudioHealthLog health(audio, log);
    auto open = std::make_shared<std::atomic<bool>>(false);
    engine::ErrorCode error{};
    audio.play(audio.openSource(std::make_unique<test_support::GatedSource>(open), nullptr), false, &error);
    const QString errors = dir.path() + u"/Errors.txt"_s;
    auto lines = [&] { return QString::fromUtf8(readBytes(errors)).count(u"Сбой вывода звука"_s); };

    // A track's start waits for its first sound without a line.
    const int grace = engine::Channel::kStartGraceFrames / engine::Engine::kBlockFrames;
    const struct {
        int gapBlocks;  // rendered before the check while the source is late
        int linesAfter;
    } steps[] = {{0, 0}, {grace, 0}, {2, 1}, {3, 1}, {0, 1}, {1, 2}};
    for (const auto& step : steps) {
        audio.render(step.gapBlocks * engine::Engine::kBlockFrames);
        health.check();
        EXPECT_EQ(lines(), step.linesAfter) << step.gapBlocks;
    }
    EXPECT_TRUE(QString::fromUtf8(readBytes(errors)).contains(u"пропусков 2, потерянных блоков 0"_s));
    *open = true;
}

}  // namespace
