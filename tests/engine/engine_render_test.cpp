// The output path itself: an engine driven block by block by the test, as the output thread drives it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

#include "audio/engine/channel.h"
#include "audio/engine/engine.h"
#include "audio/engine/sine_source.h"
#include "tests/support/gated_source.h"
#include "tests/support/keeping_sink.h"

namespace {

using namespace std::chrono_literals;

std::unique_ptr<engine::SoundSource> tone(int hz, int amplitude) {
    auto settings = std::make_shared<engine::ToneSettings>();
    settings->frequencyHz = hz;
    settings->amplitude = amplitude;
    return std::make_unique<engine::SineSource>(settings);
}

double rms(const std::vector<float>& frames, int side) {
    double sum = 0;
    for (size_t i = static_cast<size_t>(side); i < frames.size(); i += 2)
        sum += frames[i] * frames[i];
    return std::sqrt(sum * 2 / static_cast<double>(frames.size()));
}

double risingCrossingsPerSecond(const std::vector<float>& frames, int side) {
    int crossings = 0;
    for (size_t i = 2 + static_cast<size_t>(side); i < frames.size(); i += 2)
        if (frames[i - 2] < 0 && frames[i] >= 0)
            ++crossings;
    return crossings * 2.0 * engine::kSampleRate / static_cast<double>(frames.size());
}

struct DrivenEngine {
    KeepingSink* sink = new KeepingSink;  // owned by the engine
    engine::Engine audio{nullptr, std::unique_ptr<engine::AudioSink>(sink)};

    // Renders blocks as a device on time would, each once the channel has sound ready; what the device heard.
    std::vector<float> renderWhenReady(engine::ChannelId id, int blocks) {
        sink->kept.clear();
        for (int i = 0; i < blocks; ++i) {
            for (int waited = 0; !audio.ready(id) && waited < 10000; ++waited)
                std::this_thread::sleep_for(1ms);
            audio.render(engine::Engine::kBlockFrames);
        }
        return sink->kept;
    }
};

TEST(EngineRender, BlocksCarryVolumePanAndEqualizer) {
    constexpr double kToneRms = 0.5 / M_SQRT2;  // a half-scale sine
    const struct {
        const char* what;
        int hz;
        float volume;
        float pan;
        std::vector<engine::PeakingBand> bands;
        double left;
        double right;
    } cases[] = {
        {"as it is", 1000, 1, 0, {}, kToneRms, kToneRms},
        {"half volume", 1000, 0.5f, 0, {}, kToneRms / 2, kToneRms / 2},
        {"panned hard left", 1000, 1, -1, {}, kToneRms, 0},
        {"panned half right", 1000, 1, 0.5f, {}, kToneRms / 2, kToneRms},
        {"+12 dB at its band", 1000, 0.2f, 0, {{1000, 0.7f, 12}}, kToneRms * 0.2 * 3.98, kToneRms * 0.2 * 3.98},
        {"+12 dB three octaves away", 125, 1, 0, {{1000, 0.7f, 12}}, kToneRms, kToneRms},
    };
    for (const auto& c : cases) {
        DrivenEngine driven;
        engine::ErrorCode error{};
        const auto id = driven.audio.openSource(tone(c.hz, 16384), nullptr);
        driven.audio.setVolume(id, c.volume);
        driven.audio.setPan(id, c.pan);
        driven.audio.setEqBands(id, c.bands);
        ASSERT_TRUE(driven.audio.play(id, false, &error));
        driven.renderWhenReady(id, 20);  // the filters settle
        const auto heard = driven.renderWhenReady(id, 40);
        EXPECT_NEAR(rms(heard, 0), c.left, 0.02 + c.left * 0.06) << c.what;
        EXPECT_NEAR(rms(heard, 1), c.right, 0.02 + c.right * 0.06) << c.what;
        EXPECT_EQ(driven.audio.health().underruns, 0u) << c.what;
    }
}

// A track's loudness gain: at exactly 1 the sound is untouched to the bit; set before play it is on the first
// sample, in the device's sound and the encoder's alike; changed while playing it glides instead of stepping.
TEST(EngineRender, TheGainIsOnTheFirstSampleUntouchedAtOneAndGlidesWhenChanged) {
    constexpr int kBlocks = 20;
    const auto played = [](std::optional<float> gain, std::optional<float> later, std::vector<int16_t>* encoded) {
        DrivenEngine driven;
        engine::ErrorCode error{};
        driven.audio.setEncoderFeed([encoded](const int16_t* samples, int frames) {
            if (encoded)
                encoded->insert(encoded->end(), samples, samples + 2 * frames);
            return true;
        });
        const auto id = driven.audio.openSource(tone(440, 16384), nullptr);
        driven.audio.setEncoderSource(id);
        if (gain)
            driven.audio.setGain(id, *gain);
        driven.audio.play(id, false, &error);
        auto heard = driven.renderWhenReady(id, kBlocks);
        if (later) {
            driven.audio.setGain(id, *later);
            const auto rest = driven.renderWhenReady(id, kBlocks);
            heard.insert(heard.end(), rest.begin(), rest.end());
        }
        driven.audio.setEncoderFeed(nullptr);
        return heard;
    };
    const auto plain = played(std::nullopt, 1.0f, nullptr);
    EXPECT_EQ(played(1.0f, 1.0f, nullptr), plain) << "a gain of exactly 1 leaves every sample as it was";

    std::vector<int16_t> encoded;
    const auto quieter = played(0.5f, 0.125f, &encoded);
    ASSERT_EQ(quieter.size(), plain.size());
    const size_t changed = static_cast<size_t>(kBlocks) * engine::Engine::kBlockFrames * 2;
    for (size_t i = 0; i < changed; ++i)
        ASSERT_EQ(quieter[i], plain[i] * 0.5f) << "sample " << i << ": the first sound already has the gain";
    ASSERT_GE(encoded.size(), changed);
    for (size_t i = 0; i < changed; ++i)
        ASSERT_NEAR(encoded[i], plain[i] * 0.5f * 32767, 1.0) << "the encoder hears the gain, sample " << i;
    // Between the change and the glide's end the gain falls step by small step, then holds.
    float last = 0.5f;
    const size_t glideEnd = changed + 2 * engine::Channel::kGainGlideFrames;
    for (size_t i = changed; i < plain.size(); i += 2) {
        if (std::fabs(plain[i]) < 0.05f)
            continue;
        const float gain = quieter[i] / plain[i];
        EXPECT_LE(gain, last + 1e-4f) << "frame " << i / 2;
        EXPECT_LT(last - gain, 0.01f) << "no step at frame " << i / 2;
        if (i >= glideEnd) {
            EXPECT_NEAR(gain, 0.125f, 1e-5f) << "frame " << i / 2;
        }
        last = gain;
    }
}

TEST(EngineRender, TheQuietToneHasItsFrequencyAndAmplitude) {
    for (const int hz : {250, 440, 1000}) {
        DrivenEngine driven;
        engine::ErrorCode error{};
        const auto id = driven.audio.openSource(tone(hz, 200), nullptr);
        driven.audio.play(id, false, &error);
        const auto heard = driven.renderWhenReady(id, 44);  // about a second
        EXPECT_NEAR(risingCrossingsPerSecond(heard, 0), hz, 2) << hz;
        EXPECT_NEAR(rms(heard, 1) * M_SQRT2, 200.0 / 32767, 0.001) << hz;
    }
}

TEST(EngineRender, ASourceThatIsLateLeavesACountedGapNotAWait) {
    DrivenEngine driven;
    auto open = std::make_shared<std::atomic<bool>>(false);
    engine::ErrorCode error{};
    const auto id = driven.audio.openSource(std::make_unique<test_support::GatedSource>(open), nullptr);
    std::atomic<int64_t> fed{0};
    driven.audio.setEncoderSource(id);
    driven.audio.setEncoderFeed([&fed](const int16_t*, int frames) {
        fed += frames;
        return true;
    });
    driven.audio.play(id, false, &error);

    // A start may wait for its first sound that long without a gap; a source that keeps it waiting longer is late.
    constexpr int kBlock = engine::Engine::kBlockFrames;
    const int grace = engine::Channel::kStartGraceFrames / kBlock;
    driven.audio.render(grace * kBlock);  // returns at once although the source gives nothing
    EXPECT_EQ(driven.audio.health().underruns, 0u);
    driven.audio.render(3 * kBlock);
    EXPECT_EQ(rms(driven.sink->kept, 0), 0.0);
    EXPECT_EQ(driven.audio.health().underruns, 3u);
    EXPECT_EQ(fed.load(), (grace + 3) * kBlock) << "the encoder hears the gap as silence";

    *open = true;
    const auto heard = driven.renderWhenReady(id, 10);
    EXPECT_GT(rms(heard, 0), 0.3);
    EXPECT_EQ(driven.audio.health().underruns, 3u);
    EXPECT_EQ(fed.load(), (grace + 13) * kBlock);
}

// A new track or a seek starts with the decoder's first work; sound that stops once it has come is a gap.
TEST(EngineRender, OnlySoundThatStopsOnceBegunIsAGap) {
    DrivenEngine driven;
    auto open = std::make_shared<std::atomic<bool>>(false);
    engine::ErrorCode error{};
    const auto id = driven.audio.openSource(std::make_unique<test_support::GatedSource>(open), nullptr);
    driven.audio.play(id, false, &error);
    driven.audio.render(2 * engine::Engine::kBlockFrames);  // the decoder has not delivered yet
    *open = true;
    driven.renderWhenReady(id, 5);
    EXPECT_EQ(driven.audio.health().underruns, 0u) << "a start is no gap";

    *open = false;
    for (int blocks = 0; driven.audio.health().underruns == 0 && blocks < 1000; ++blocks)
        driven.audio.render(engine::Engine::kBlockFrames);  // through what was decoded ahead, then dry
    EXPECT_EQ(driven.audio.health().underruns, 1u) << "the first block short of sound counts";
    *open = true;
}

// The fast clock renders as soon as the decoder has sound, so the output runs flat out beside the owner: each burst
// of the owner's calls lasts until the output has fed the encoder a few hundred more blocks. An output that waited
// for the owner would never get there; one that raced it would skip or repeat a block or lose one to a gap.
TEST(EngineRender, TheOutputKeepsTimeWhileTheOwnerIsBusy) {
    engine::Engine audio(engine::makeFastClock(), engine::makeNullSink());
    engine::ErrorCode error{};
    const auto id = audio.openSource(tone(1000, 8000), nullptr);
    std::atomic<int64_t> fed{0};
    std::atomic<int> skipped{0};  // blocks the output produced that the encoder never saw
    audio.setEncoderSource(id);
    audio.setEncoderFeed([&, lastRendered = int64_t{-1}](const int16_t*, int frames) mutable {
        const int64_t rendered = audio.framesRendered();
        skipped += lastRendered >= 0 && rendered - lastRendered != frames;
        lastRendered = rendered;
        ++fed;
        return true;
    });
    for (int waited = 0; !audio.ready(id) && waited < 10000; ++waited)
        std::this_thread::sleep_for(1ms);
    audio.play(id, false, &error);

    // The owner changes settings, swaps the playing list and reads snapshots as fast as it can, in bursts with
    // pauses between them. The time limit only ends a stalled run.
    constexpr int kBursts = 5;
    constexpr int64_t kBlocksPerBurst = 300;
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    std::vector<float> recent(2048 * 2);
    for (int burst = 0; burst < kBursts; ++burst) {
        const int64_t target = fed + kBlocksPerBurst;
        int calls = 0;
        do {
            audio.setEqBands(id, {{1000, 0.7f, static_cast<float>(calls % 12)}});
            audio.setVolume(id, static_cast<float>(calls % 10) / 10);
            audio.play(id, false, &error);
            audio.recentFrames(id, recent.data(), 2048);
            (void)audio.level(id);
            ++calls;
        } while (fed < target && std::chrono::steady_clock::now() < giveUp);
        ASSERT_GE(fed.load(), target) << "the output stalled in burst " << burst;
        std::this_thread::sleep_for(20ms);
    }
    audio.setEncoderFeed(nullptr);

    EXPECT_EQ(audio.health().overruns, 0u);
    EXPECT_EQ(audio.health().underruns, 0u);
    EXPECT_EQ(skipped.load(), 0) << "every block reached the encoder";
}

}  // namespace
