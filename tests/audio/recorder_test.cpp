// The recorder with SDL2's disk driver standing in for a capture device: it "hears" a file of a known tone, in
// real time, and the real lame writes the MP3.
#include "audio/bass_simple_rec.h"

#include <QFile>

#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "audio/bass_simple.h"
#include "audio/engine/decoder.h"
#include "tests/audio/audio_fixture.h"
#include "tests/support/mp3_fixture.h"

using namespace Qt::StringLiterals;

namespace {

// The one question the prompt is expected to show, in the form prompt.shown keeps it; in these
// tests only a start of type 0 asks it.
const QString kBitRateQuestion = u"Запись|Битрейт MP3, кбит/с (8–320):"_s;

// Writes a raw tone file and points SDL's disk audio driver at it as capture input, so the
// recorder's device reads a known signal at real-time pace; path() and prompt come from
// AudioFixture.
class RecorderTest : public AudioFixture {
protected:
    // Four seconds is 4 × 44100 = 176400 frames, each pushed as a left and right pair, so 352800
    // int16 samples or 705600 bytes; at 12000 of 32767 the tone sits at about 37% of full scale
    // and one period lasts 44100 / 440 ≈ 100.2 samples.
    RecorderTest() {
        // 16-bit stereo 44100 Hz, the form the recorder opens the device in: a 440 Hz tone for 4 s.
        QFile input(path(u"heard.raw"_s));
        EXPECT_TRUE(input.open(QIODevice::WriteOnly));
        std::vector<int16_t> samples;
        for (int i = 0; i < 4 * 44100; ++i) {
            const auto s = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 440 * i / 44100.0)));
            samples.insert(samples.end(), {s, s});
        }
        input.write(reinterpret_cast<const char*>(samples.data()),
                    static_cast<qint64>(samples.size() * sizeof(int16_t)));
        input.close();
        // Set here, before any test makes a TBassSimpleRec, because SDL reads these when its audio
        // starts; 1 overwrites any value left in the environment.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILEIN", QFile::encodeName(path(u"heard.raw"_s)).constData(), 1);
    }
    // Only the driver is unset, which also clears the "no-such-driver" value a test sets, so it
    // does not reach other tests.
    ~RecorderTest() override { unsetenv("SDL_AUDIODRIVER"); }

    // The decoded file: its frames.
    std::vector<float> decode(const QString& file) {
        engine::ErrorCode error{};
        auto decoder = engine::Decoder::openFile(QFile::encodeName(file).toStdString(), &error);
        EXPECT_NE(decoder, nullptr);
        std::vector<float> frames;
        std::vector<float> block(2 * 4096);
        while (decoder) {
            const int n = decoder->read(block.data(), 4096);
            if (n == 0)
                break;
            frames.insert(frames.end(), block.begin(), block.begin() + 2 * n);
        }
        return frames;
    }
};

// Type 1 starts without asking; type 0 takes "96" from the queued answer. Each case removes the
// last file, makes a new recorder, records at least 2 s (88200 frames), stops, and checks length
// and pitch of the decoded file.
TEST_F(RecorderTest, RecordsTheCaptureDeviceIntoAnMp3OfItsLengthAndTone) {
    const struct {
        int type;
        std::optional<QString> bitrate;
    } cases[] = {{1, std::nullopt}, {0, u"96"_s}};
    for (const auto& c : cases) {
        const QString file = path(u"rec.mp3"_s);
        QFile::remove(file);
        TBassSimpleRec recorder{prompt};
        ASSERT_FALSE(recorder.RecordDevices().isEmpty());
        recorder.setDevice(0);
        if (c.bitrate)
            prompt.textAnswers.push_back(c.bitrate);
        const AudioResult started = recorder.StartRecordByDevice(file, c.type);
        ASSERT_TRUE(started.ok()) << started.text().toStdString();
        ASSERT_TRUE(recorder.Recording());
        // Only expected, so a timeout still stops the recorder and lets the file checks report.
        EXPECT_TRUE(waitFor([&] { return recorder.framesRecorded() >= 2 * 44100; }));
        recorder.StopRecord();
        // Read after StopRecord so the count compared with the file is the final one.
        const qint64 recorded = recorder.framesRecorded();
        EXPECT_FALSE(recorder.Recording());

        const std::vector<float> heard = decode(file);
        // The decoded length in frames (half the interleaved floats) must be within 0.05 × 44100 =
        // 2205 frames, 50 ms, of what the recorder counted.
        EXPECT_NEAR(static_cast<double>(heard.size()) / 2, static_cast<double>(recorded), 0.05 * 44100) << c.type;
        EXPECT_NEAR(dominantFrequency(heard, 0), 440, 10) << c.type;
        if (c.bitrate) {
            // Bytes × 8 over seconds over 1000 gives kbit/s: 2 s at 96 kbit/s is about 24000
            // bytes, and 24000 × 8 / 2 / 1000 = 96, allowed ±10.
            EXPECT_NEAR(static_cast<double>(QFile(file).size()) * 8 / (static_cast<double>(recorded) / 44100) / 1000,
                        96, 10)
                << "the bit rate asked for";
        }
    }
    // prompt.shown gathers over both cases, so a single entry means type 1 showed nothing at all.
    EXPECT_EQ(prompt.shown, QStringList{kBitRateQuestion}) << "type 0 asked for its bit rate, and nothing failed";
}

// Three starts on one recorder: a cancelled answer, an answer out of range, then a type 1 start
// with no devices to record from.
TEST_F(RecorderTest, ACancelledBitRateStartsNothingAndAWrongOneOrNoDeviceSaysWhy) {
    TBassSimpleRec recorder{prompt};
    // An empty answer is the user cancelling: the start reports success yet records nothing and
    // creates no file.
    prompt.textAnswers.push_back(std::nullopt);
    EXPECT_TRUE(recorder.StartRecordByDevice(path(u"rec.mp3"_s), 0).ok()) << "a cancel is no failure";
    EXPECT_FALSE(recorder.Recording());
    EXPECT_FALSE(QFile::exists(path(u"rec.mp3"_s)));
    EXPECT_EQ(prompt.shown, QStringList{kBitRateQuestion});
    prompt.shown.clear();

    // 5000 lies outside 8–320, so the start is refused with a text naming the file path and the
    // range.
    prompt.textAnswers.push_back(u"5000"_s);
    const AudioResult refused = recorder.StartRecordByDevice(path(u"rec.mp3"_s), 0);
    EXPECT_EQ(refused.caption() + u'|' + refused.text(),
              u"Ошибка записи|Ошибка инициализации записи\r\nMP3 в файл \""_s + path(u"rec.mp3"_s) +
                  u"\"\r\nБитрейт должен быть числом от 8 до 320 кбит/с, код BASS_ERROR_ILLPARAM (20)"_s);
    EXPECT_FALSE(recorder.Recording());
    prompt.shown.clear();

    // A driver name SDL cannot load leaves no capture device; type 1 asks no bit rate, so the
    // prompt stays empty.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);  // a machine without any capture device
    const AudioResult started = recorder.StartRecordByDevice(path(u"rec.mp3"_s), 1);
    EXPECT_FALSE(recorder.Recording());
    EXPECT_EQ(started.caption() + u'|' + started.text(),
              u"Ошибка записи|Устройства записи отсутствуют\r\nНе найдено ни одного устройства записи звука, код "
              u"BASS_ERROR_DEVICE (23)"_s);
    EXPECT_TRUE(prompt.shown.isEmpty());
}

}  // namespace

namespace {

// Without the fixture: a player on a real clock and a null sink. Recording its channel while it is
// not playing is refused; once it plays a 20 s 660 Hz tone, one second is recorded and its length
// and middle pitch checked.
TEST(RecorderOfAPlayer, RecordsThePlayersChannelAndNeedsItPlaying) {
    QTemporaryDir dir;
    const QString track = QDir(dir.path()).filePath(u"track.mp3"_s);
    const QString file = QDir(dir.path()).filePath(u"rec.mp3"_s);
    makeTone(track, {.seconds = 20, .frequency = 660});
    engine::Engine station{engine::makeRealClock(), engine::makeNullSink()};
    AudioLibrary library{station};
    ScriptedPrompt prompt;
    TBassSimple player{library};
    TBassSimpleRec recorder{prompt};

    const AudioResult idle = recorder.StartRecordByBass(&player, file, 1);
    EXPECT_FALSE(recorder.Recording());
    EXPECT_EQ(
        idle.text(),
        u"Запись остановлена. Звуковой поток не активен\r\nЗвук не воспроизводится, код BASS_ERROR_NOPLAY (24)"_s);

    // Decoded ahead before it starts, so the recording does not begin with the gap of a cold start.
    ASSERT_TRUE(player.OpenFile(track).ok());
    QElapsedTimer warm;
    warm.start();
    // Up to 10 s for the engine to decode ahead, handling events at most 5 ms a pass so its work
    // can proceed.
    while (!station.ready(player.Stream()) && warm.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(player.Play(QString()).ok());
    ASSERT_TRUE(recorder.StartRecordByBass(&player, file, 1).ok());
    ASSERT_TRUE(recorder.Recording());
    QElapsedTimer timer;
    timer.start();
    // Up to 20 s for one second of frames.
    while (recorder.framesRecorded() < 44100 && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    recorder.StopRecord();

    engine::ErrorCode error{};
    auto decoder = engine::Decoder::openFile(QFile::encodeName(file).toStdString(), &error);
    ASSERT_NE(decoder, nullptr);
    std::vector<float> heard;
    std::vector<float> block(2 * 4096);
    // Reads until read returns 0 or less; each block of n frames adds 2 × n floats.
    for (int n; (n = decoder->read(block.data(), 4096)) > 0;)
        heard.insert(heard.end(), block.begin(), block.begin() + 2 * n);
    EXPECT_NEAR(static_cast<double>(heard.size()) / 2, static_cast<double>(recorder.framesRecorded()), 0.05 * 44100);
    // The pitch away from the edges, where the encoder starts and stops.
    const auto quarter = static_cast<std::ptrdiff_t>(heard.size() / 8 * 2);
    EXPECT_NEAR(dominantFrequency(std::vector<float>(heard.begin() + quarter, heard.end() - quarter), 0), 660, 10);
}

}  // namespace
