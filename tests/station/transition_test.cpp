// Track changes with the transition options: what the air carries at each join (the recorder's feed hears what the
// encoder hears), and when the station announces the change. The engine runs on the fast clock.
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "audio/audio_library.h"
#include "audio/bass_simple_fx.h"
#include "audio/bass_simple_server.h"
#include "audio/engine/engine.h"
#include "library/loudness_analysis.h"
#include "services/options.h"
#include "station/listener_monitor.h"
#include "station/on_air_list.h"
#include "station/site_reporter.h"
#include "station/station_controller.h"
#include "station/station_vars.h"
#include "station/transition_plan.h"
#include "tests/support/files.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/ports.h"
#include "tests/support/scripted_prompt.h"
#include "tests/support/station_rig.h"
#include "tests/support/wait_for.h"

using namespace Qt::StringLiterals;

namespace {

constexpr double kAmplitude = 0.2;
constexpr int kRate = engine::kSampleRate;

// The amplitude of `frequency` in a window of the sound.
double toneAmplitude(const float* samples, int count, double frequency) {
    std::complex<double> sum;
    for (int i = 0; i < count; ++i)
        sum += static_cast<double>(samples[i]) * std::polar(1.0, -2 * M_PI * frequency * i / kRate);
    return 2 * std::abs(sum) / count;
}

double rmsOf(const float* samples, int count) {
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / count);
}

// The longest run of samples that are all but silent (a tone passes zero in a sample or two).
int longestSilence(const std::vector<float>& air) {
    int longest = 0;
    int run = 0;
    for (const float sample : air) {
        run = std::fabs(sample) < 1e-3f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

class TransitionTest : public StationRig {
protected:
    TransitionTest() : TransitionTest(false) {}
    // In real time the station also streams, for a listener of its own; on the fast clock the air is heard
    // through the recorder's feed only.
    explicit TransitionTest(bool inRealTime) : StationRig(inRealTime) {
        options.setInteger(Opt::ePort, inRealTime ? freePort() : 0);
    }
    ~TransitionTest() override {
        audio.engine().setRecorderFeed(0, nullptr);
        prompt.yesNoAnswers = {true};
        station.StopStation();
    }

    // A measured tone between two seconds of silence at each end, in the library and the list.
    void paddedTrack(const QString& name, double frequency, double seconds) {
        const QString file = path(name + u".mp3"_s);
        makeTone(file, {.seconds = seconds,
                        .frequency = frequency,
                        .kbps = 64,
                        .amplitude = kAmplitude,
                        .silenceBefore = 2,
                        .silenceAfter = 2});
        TrackRecord row;
        row.File = file;
        row.Title = name;
        table.appendRecord(row);
        table.refresh();
        list.append({{file, u"Tone"_s, name, u"0:10"_s, QString::number(std::lround(seconds + 4))}});
        LoudnessAnalysis analysis(path(u"DB.mdb"_s), 1);
        analysis.analyse({{*table.LookupTrackID(file), file}});
        ASSERT_TRUE(waitFor([&] { return !analysis.isRunning(); }));
    }
    // Starts the station, runs `then`, and keeps the left side of what the air carries until `done`.
    std::vector<float> air(const std::function<bool()>& done, const std::function<void()>& then = {}) {
        station.StartStation();
        EXPECT_EQ(player.Status(), PlayerStatus::Playing);
        const auto listen = [this] {
            audio.engine().setRecorderFeed(player.Stream(), [this](const int16_t* samples, int frames) {
                std::lock_guard lock(m_heardMutex);
                for (int i = 0; i < frames; ++i)
                    m_heard.push_back(samples[2 * i] / 32767.0f);
                return true;
            });
        };
        listen();
        // Without a transition each track is a channel of its own, which the recorder's feed follows.
        const auto following = QObject::connect(&player, &TBassSimple::OnServerPlay, listen);
        if (then)
            then();
        EXPECT_TRUE(waitFor(done));
        QObject::disconnect(following);
        audio.engine().setRecorderFeed(0, nullptr);
        std::lock_guard lock(m_heardMutex);
        return m_heard;
    }

private:
    std::mutex m_heardMutex;
    std::vector<float> m_heard;
};

TEST_F(TransitionTest, WithTrimmingTheNextTrackFollowsTheLastSoundWithoutAHole) {
    paddedTrack(u"A"_s, 440, 3);
    paddedTrack(u"B"_s, 880, 3);
    options.setFlag(Opt::chTrimSilence, true);
    std::vector<double> positions;  // of each track when its change is announced, seconds of its sound
    QObject::connect(&player, &TBassSimple::OnNextPlay, [&] { positions.push_back(player.SecondsPosition()); });
    // Half a second into the third track: the feed may be told of the change before it has the last samples.
    const auto heard = air([this] { return switches().size() >= 3 && player.SecondsPosition() > 0.5; });
    EXPECT_EQ(switches().mid(0, 3), (QStringList{u"A"_s, u"B"_s, u"A"_s}));
    ASSERT_GT(heard.size(), size_t{11} * kRate / 2) << "the first track and the second";
    EXPECT_LE(longestSilence(heard), 1152) << "no silence longer than one MP3 frame, at the start or at a join";
    ASSERT_FALSE(positions.empty());
    // The engine tells the first audible frame (its own test); the fast clock may run ahead of the event loop.
    EXPECT_LT(positions.front(), 3.0) << "the change is told while the next track sounds, counted from its cue-in";
    EXPECT_NEAR(player.SecondsLength(), 3, 0.1) << "the length is the trimmed track's";
}

TEST_F(TransitionTest, WithBothOptionsOffTheSilencesPlayAsRecorded) {
    paddedTrack(u"A"_s, 440, 1);
    paddedTrack(u"B"_s, 880, 1);
    const auto heard = air([this] { return switches().size() >= 2 && player.SecondsPosition() > 2.5; });
    EXPECT_FALSE(player.NextLoaded()) << "no second deck";
    const int silence = longestSilence(heard);
    EXPECT_GT(silence, 3.5 * kRate) << "the end of one and the start of the next";
    EXPECT_LT(silence, 4.5 * kRate);
}

TEST_F(TransitionTest, ACrossfadeOverlapsBothTonesForItsLengthWithoutADropInLevel) {
    paddedTrack(u"A"_s, 440, 10);
    paddedTrack(u"B"_s, 880, 10);
    options.setFlag(Opt::chTrimSilence, true);
    options.setInteger(Opt::eCrossfadeSeconds, 3);
    std::vector<double> positions;
    QObject::connect(&player, &TBassSimple::OnNextPlay, [&] { positions.push_back(player.SecondsPosition()); });
    const auto heard = air([this] { return switches().size() >= 2 && player.SecondsPosition() > 4; });
    constexpr int kWindow = kRate / 10;
    std::vector<size_t> both;  // windows in which both tones sound
    std::vector<double> levels;
    for (size_t at = 0; at + kWindow <= heard.size(); at += kWindow) {
        const float* window = &heard[at];
        if (toneAmplitude(window, kWindow, 440) > 0.1 * kAmplitude &&
            toneAmplitude(window, kWindow, 880) > 0.1 * kAmplitude)
            both.push_back(levels.size());
        levels.push_back(rmsOf(window, kWindow));
    }
    EXPECT_NEAR(static_cast<double>(both.size()) / 10, 3, 0.5) << "seconds in which both tones sound";
    ASSERT_FALSE(both.empty());
    ASSERT_GE(both.front(), 15u);
    ASSERT_LT(both.back() + 10, levels.size());
    // Equal power: through the overlap and a second either side, the level of the first track alone.
    const double alone = levels[both.front() - 15];
    for (size_t i = both.front() - 10; i <= both.back() + 10; ++i)
        EXPECT_GT(levels[i], 0.95 * alone) << "no dip, window " << i;
    ASSERT_FALSE(positions.empty());
    EXPECT_LT(positions.front(), 3.0) << "the change is told as the fade-in begins, not after it";
}

TEST_F(TransitionTest, WithACrossfadeTheOperatorsNextFadesOutInHalfASecond) {
    paddedTrack(u"A"_s, 440, 10);
    paddedTrack(u"B"_s, 880, 10);
    options.setFlag(Opt::chTrimSilence, true);
    options.setInteger(Opt::eCrossfadeSeconds, 3);
    const auto heard = air([this] { return switches().size() >= 2 && player.SecondsPosition() > 1; },
                           [this] { station.NextTrack(false); });
    EXPECT_EQ(switches().mid(0, 2), (QStringList{u"A"_s, u"B"_s}));
    // The level, 20 ms at a time, between 10 % and 90 % of the tones': a cut passes in a window, an equal-power
    // fade-out of 0.5 s spends about 0.32 s there (the next track comes in at its full level).
    constexpr int kWindow = kRate / 50;
    int fading = 0;
    for (size_t at = 0; at + kWindow <= heard.size(); at += kWindow) {
        const double level = rmsOf(&heard[at], kWindow) / (kAmplitude / M_SQRT2);
        fading += level > 0.1 && level < 0.9;
    }
    EXPECT_GE(fading, 11);
    EXPECT_LE(fading, 22);
}

// The join as a listener of the stream hears it: through the real encoder and server, in real time.
class TransitionListenerTest : public TransitionTest {
protected:
    TransitionListenerTest() : TransitionTest(true) {}

    // What a listener decodes over its first `seconds` of the stream, mono.
    std::vector<float> listen(double seconds) {
        QProcess ffmpeg;
        const QString heard = path(u"heard.raw"_s);
        const QString url = u"http://127.0.0.1:"_s + QString::number(options.integer(Opt::ePort)) + u"/"_s;
        ffmpeg.start(u"ffmpeg"_s,
                     {u"-nostdin"_s, u"-y"_s, u"-v"_s, u"error"_s, u"-i"_s, url, u"-t"_s, QString::number(seconds),
                      u"-f"_s, u"f32le"_s, u"-ac"_s, u"1"_s, u"-ar"_s, QString::number(kRate), heard});
        EXPECT_TRUE(waitFor([&] { return ffmpeg.state() == QProcess::NotRunning; }, 30000));
        const QByteArray bytes = readBytes(heard);
        std::vector<float> samples(static_cast<size_t>(bytes.size()) / sizeof(float));
        std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
        return samples;
    }
};

TEST_F(TransitionListenerTest, WithTrimmingAListenerHearsNoHoleAtTheJoins) {
    paddedTrack(u"A"_s, 440, 2);
    paddedTrack(u"B"_s, 880, 2);
    options.setFlag(Opt::chTrimSilence, true);
    station.StartStation();
    ASSERT_EQ(player.Status(), PlayerStatus::Playing);
    // The stream's burst begins at the start of the air, so six seconds hold at least two joins.
    const auto heard = listen(6);
    ASSERT_GT(heard.size(), size_t{5} * kRate);
    EXPECT_GE(switches().size(), 2) << "the list moved on while the listener heard it";
    // The stream's first frames carry the encoder's start-up delay.
    const std::vector<float> settled(heard.begin() + kRate / 5, heard.end());
    EXPECT_LE(longestSilence(settled), 1152) << "no silence longer than one MP3 frame";
    EXPECT_GT(toneAmplitude(settled.data(), kRate, 440) + toneAmplitude(settled.data(), kRate, 880), 0.1);
}

TEST(TransitionPlan, ShortItemsAreJoinedAndTheOperatorFadesOutFromNow) {
    constexpr int64_t kSecond = engine::kSampleRate;
    const struct {
        const char* what;
        TransitionSettings settings;
        int64_t currentEnd;
        int64_t currentSound;
        int64_t nextSound;
        bool operatorSwitch;
        int64_t fade;  // of both, and their overlap
    } cases[] = {
        {"trimmed join", {true, 0}, 100 * kSecond, 90 * kSecond, 90 * kSecond, false, 0},
        {"crossfade", {true, 3}, 100 * kSecond, 90 * kSecond, 90 * kSecond, false, 3 * kSecond},
        {"exactly three crossfades", {false, 3}, 9 * kSecond, 9 * kSecond, 9 * kSecond, false, 3 * kSecond},
        {"a short jingle on air", {true, 3}, 8 * kSecond, 8 * kSecond, 90 * kSecond, false, 0},
        {"a short jingle next", {true, 3}, 100 * kSecond, 90 * kSecond, 8 * kSecond, false, 0},
        {"the next of unknown length", {true, 3}, 100 * kSecond, 90 * kSecond, 0, false, 0},
    };
    for (const auto& c : cases) {
        const auto plan = transitionPlan(c.settings, c.currentEnd, c.currentSound, c.nextSound, c.operatorSwitch);
        EXPECT_EQ(plan.fromEnd, c.currentEnd) << c.what;
        EXPECT_FALSE(plan.fromNow) << c.what;
        EXPECT_EQ(plan.fadeOut, c.fade) << c.what;
        EXPECT_EQ(plan.overlap, c.fade) << c.what;
        EXPECT_EQ(plan.fadeIn, c.fade) << c.what;
    }
    const auto manual = transitionPlan({true, 3}, 100 * kSecond, 90 * kSecond, 90 * kSecond, true);
    EXPECT_TRUE(manual.fromNow);
    EXPECT_EQ(manual.fadeOut, kSecond / 2);
    EXPECT_EQ(manual.overlap, 0);
    EXPECT_EQ(manual.fadeIn, 0);
}

}  // namespace
