// Transitions between two channels, carried out by the output to the frame: a join, a crossfade, a fade-out from
// now, and a track that ends before its planned end; what the device and the encoder hear, and the notices.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "audio/engine/engine.h"
#include "tests/support/keeping_sink.h"

namespace {

using namespace std::chrono_literals;
using engine::ChannelId;
using engine::Notice;

// A finite source whose every frame tells where it comes from: `sign` · (0.25 + frame · 1e-6), both sides.
class ClipSource : public engine::SoundSource {
public:
    // The last SourceInfo field is passed as -1; only the length varies between instances, and the
    // sign keeps `from` (+1) and `to` (−1) apart in the mix.
    ClipSource(int64_t frames, float sign) : m_info{engine::kSampleRate, engine::kChannels, frames, -1}, m_sign(sign) {}
    // Distinct and sign-tagged per frame: value(-1, 3000) = -(0.25 + 0.003) = -0.253, so the
    // expected mix can tell which frame of which source should sound.
    static float value(float sign, int64_t frame) { return sign * (0.25f + static_cast<float>(frame) * 1e-6f); }
    const engine::SourceInfo& info() const override { return m_info; }
    int read(float* out, int maxFrames) override {
        // Clamped to what is left, so once lengthFrames frames are out every read returns 0; the
        // 30000-frame case relies on this to end before its planned 40000.
        const auto n = static_cast<int>(std::min<int64_t>(maxFrames, m_info.lengthFrames - m_at));
        for (int i = 0; i < n; ++i)
            out[2 * i] = out[2 * i + 1] = value(m_sign, m_at + i);
        m_at += n;
        return n;
    }
    bool seek(double seconds) override {
        // Seconds are rounded to a frame; any position, even past the end, is accepted and
        // reported as a success.
        m_at = std::llround(seconds * engine::kSampleRate);
        return true;
    }

private:
    engine::SourceInfo m_info;
    float m_sign;
    int64_t m_at = 0;
};

struct Notices {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<ChannelId, Notice>> seen;
    // Each channel gets its own handler from this one collector, so `seen` holds the notices of
    // both in the order they arrived.
    engine::Engine::NoticeHandler handler() {
        return [this](ChannelId id, Notice notice) {
            // Seek notices are dropped so the order compared at the end holds only Started and
            // End.
            if (notice == Notice::Seek)
                return;  // the cue-in's
            std::lock_guard lock(mutex);
            seen.emplace_back(id, notice);
            changed.notify_all();
        };
    }
    std::vector<std::pair<ChannelId, Notice>> waitFor(size_t count) {
        std::unique_lock lock(mutex);
        // Returns after 10 s even with fewer notices than asked, so a missing one fails the
        // comparison instead of hanging the test.
        changed.wait_for(lock, 10s, [&] { return seen.size() >= count; });
        return seen;
    }
};

TEST(EngineTransition, TheOutputJoinsAndFadesToTheFrameAndTheEncoderHearsTheMix) {
    constexpr int64_t kFade = 4410;  // 0.1 s
    // One row per transition; lengths and positions are frames of `from`, which are also output
    // frames, since `from` plays from its frame 0 with the first block.
    const struct {
        const char* what;
        int64_t fromLength;
        int64_t fromEnd;  // planned; -1: from where it is when the plan comes
        int64_t fadeOut;
        int64_t overlap;
        int64_t fadeIn;
        int64_t silentAt;  // where `from` really falls silent
    } cases[] = {
        {"trimmed join", 60000, 40000, 0, 0, 0, 40000},
        {"crossfade ending at the cue-out", 60000, 40000, kFade, kFade, kFade, 40000},
        {"the operator's fade-out from now", 60000, -1, 22050, 0, 0, 10 * 1024 + 22050},
        {"a track over before its cue-out", 30000, 40000, 0, 0, 0, 30000},
    };
    // `to` is sought here before it is cued, so output frame n at or after toStart plays its frame
    // 3000 + n − toStart.
    constexpr int64_t kCueIn = 3000;  // of `to`
    constexpr int kBlocks = 70;
    for (const auto& c : cases) {
        // The engine owns the sink through the unique_ptr; the raw pointer reads what it kept
        // while `audio` lives.
        auto* sink = new KeepingSink;
        engine::Engine audio(nullptr, std::unique_ptr<engine::AudioSink>(sink));
        Notices notices;
        std::vector<int16_t> encoded;
        // Interleaved 16-bit stereo arrives here, two samples per frame, appended in order so
        // index 2n is frame n's left sample.
        audio.setEncoderFeed([&encoded](const int16_t* samples, int frames) {
            encoded.insert(encoded.end(), samples, samples + 2 * frames);
            return true;
        });
        const ChannelId from = audio.openSource(std::make_unique<ClipSource>(c.fromLength, 1), notices.handler());
        const ChannelId to = audio.openSource(std::make_unique<ClipSource>(200000, -1), notices.handler());
        // The encoder starts on `from`; the end of the case expects the transition itself to have
        // moved it to `to`.
        audio.setEncoderSource(from);
        engine::ErrorCode error{};
        ASSERT_TRUE(audio.play(from, false, &error));
        ASSERT_TRUE(audio.seekFrames(to, kCueIn));
        ASSERT_TRUE(audio.cue(to));
        auto renderBlock = [&] {
            // Up to 10000 one-millisecond waits until both channels report ready, so each block is
            // rendered with both available; the case later expects zero underruns.
            for (int waited = 0; !(audio.ready(from) && audio.ready(to)) && waited < 10000; ++waited)
                std::this_thread::sleep_for(1ms);
            audio.render(engine::Engine::kBlockFrames);
        };
        // Field order is from, to, fromEnd, fromNow, fadeOut, overlap, fadeIn; fromNow is set
        // exactly for the row whose fromEnd is -1.
        engine::Engine::Transition plan{from, to, c.fromEnd, c.fromEnd < 0, c.fadeOut, c.overlap, c.fadeIn};
        // The fade-out from now is planned after ten blocks, so it starts at frame 10 * 1024 =
        // 10240 and `from` falls silent 22050 frames later, at 32290.
        if (plan.fromNow)
            for (int i = 0; i < 10; ++i)
                renderBlock();
        ASSERT_TRUE(audio.setTransition(plan));
        // Rendering resumes where the first ten blocks stopped, so every case renders 70 blocks in
        // all.
        for (int i = plan.fromNow ? 10 : 0; i < kBlocks; ++i)
            renderBlock();

        // `to` enters `overlap` frames before `from` falls silent, e.g. the crossfade: 40000 −
        // 4410 = 35590; when the track is shorter than its planned end the overlap is not
        // subtracted and `to` starts where the track ran out.
        const int64_t toStart = c.silentAt - (c.fromLength < c.fromEnd ? 0 : c.overlap);
        const auto frames = static_cast<int64_t>(sink->kept.size() / 2);
        // Exactly 70 blocks reached the sink: the transition neither drops nor adds output frames.
        ASSERT_EQ(frames, int64_t{kBlocks} * engine::Engine::kBlockFrames) << c.what;
        for (int64_t n = 0; n < frames; ++n) {
            double expected = 0;
            if (n < c.silentAt) {
                // From's gain is cos(t·π/2), t rising from 0 to 1 over the fadeOut frames that end
                // at silentAt; in the crossfade n = 37795 gives t = 0.5 and a gain of about 0.707.
                // With no fade, t stays 0 and the gain 1 until the cut.
                const double t =
                    c.fadeOut
                        ? std::clamp(static_cast<double>(n - (c.silentAt - c.fadeOut)) / static_cast<double>(c.fadeOut),
                                     0.0, 1.0)
                        : 0;
                expected += ClipSource::value(1, n) * std::cos(t * M_PI / 2);
            }
            if (n >= toStart) {
                // To's gain is sin(t·π/2) over fadeIn frames from toStart, the mirror of the
                // fade-out; with no fade-in it enters at full level.
                const double t =
                    c.fadeIn ? std::clamp(static_cast<double>(n - toStart) / static_cast<double>(c.fadeIn), 0.0, 1.0)
                             : 1;
                expected += ClipSource::value(-1, kCueIn + n - toStart) * std::sin(t * M_PI / 2);
            }
            // Only left samples are compared: 2e-6 allowed on the floats, one step of the 16-bit
            // scale (full level 32767) on the encoder's copy.
            ASSERT_NEAR(sink->kept[static_cast<size_t>(2 * n)], expected, 2e-6) << c.what << ", frame " << n;
            ASSERT_NEAR(encoded[static_cast<size_t>(2 * n)], expected * 32767, 1.0) << c.what << ", frame " << n;
        }
        EXPECT_EQ(audio.health().underruns, 0u) << c.what;
        EXPECT_EQ(audio.encoderSource(), to) << c.what << ": the encoder stays with the track that took over";
        // The whole list is compared, so exactly these two notices in this order: `to` started
        // before `from` reported its end.
        const auto seen = notices.waitFor(2);
        const std::vector<std::pair<ChannelId, Notice>> order{{to, Notice::Started}, {from, Notice::End}};
        EXPECT_EQ(seen, order) << c.what;
        // Locals go in reverse order, so `encoded` is destroyed before `audio`; the feed that
        // refers to it is cleared first.
        audio.setEncoderFeed(nullptr);
    }
}

// Equal-power curves: two unrelated sounds at one level keep that level through the overlap.
TEST(EngineTransition, ACrossfadeKeepsThePowerOfTwoUnrelatedSounds) {
    // With cos and sin curves, out² + in² = 1 at every point: at frame 50 of 100 both gains are
    // about 0.707 and each square is 0.5.
    for (int frame = 0; frame <= 100; ++frame) {
        const engine::Fade out{frame, 100, false};
        const engine::Fade in{frame, 100, true};
        EXPECT_NEAR(out.gain(0) * out.gain(0) + in.gain(0) * in.gain(0), 1.0, 1e-6) << frame;
    }
}

// A plan for channels that are gone, or replaced before it began, changes nothing and starts nothing.
TEST(EngineTransition, ADroppedOrReplacedPlanStartsNothing) {
    auto* sink = new KeepingSink;
    engine::Engine audio(nullptr, std::unique_ptr<engine::AudioSink>(sink));
    Notices notices;
    const ChannelId from = audio.openSource(std::make_unique<ClipSource>(50000, 1), notices.handler());
    const ChannelId to = audio.openSource(std::make_unique<ClipSource>(50000, -1), notices.handler());
    engine::ErrorCode error{};
    audio.play(from, false, &error);
    audio.cue(to);
    // Its cut at 2048 falls inside the five blocks rendered below, so had it been taken `to` would
    // sound there.
    ASSERT_TRUE(audio.setTransition({from, to, 2048, false, 0, 0, 0}));
    ASSERT_TRUE(audio.setTransition({}));  // dropped before the output took it
    for (int i = 0; i < 5; ++i) {
        for (int waited = 0; !(audio.ready(from) && audio.ready(to)) && waited < 10000; ++waited)
            std::this_thread::sleep_for(1ms);
        audio.render(engine::Engine::kBlockFrames);
    }
    // `to` only makes negative samples, so a positive left sample in every frame shows `from`
    // alone was heard, with no silence or cut.
    for (size_t i = 0; i < sink->kept.size(); i += 2)
        ASSERT_GT(sink->kept[i], 0.0f) << "only `from` sounds, frame " << i / 2;
    // Five blocks of 1024 frames: `from` played on uninterrupted and `to` never moved from its
    // start.
    EXPECT_EQ(audio.positionFrames(from), 5 * 1024);
    EXPECT_EQ(audio.positionFrames(to), 0);
}

}  // namespace
