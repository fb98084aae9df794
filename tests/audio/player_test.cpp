/*
 * Plays generated tones through TBassSimpleFX on the fixture's fast-clock engine and checks the
 * captured output and the player's accessors. It covers events and status around a track's end,
 * pause and seek, resampling, bit rate, failure messages, equalizer and balance, memory streams
 * and locally served web streams. FormatPlayTime, AudioErrorName and streamTitle are tested on
 * tables of cases. playThrough captures one whole play up to OnEndPlay and trims the silence
 * around it to whole frames, so levels and pitch are measured on the sound alone.
 */
#include "audio/bass_simple_fx.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>
#include <taglib/id3v2tag.h>
#include <taglib/textidentificationframe.h>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "services/time_format.h"
#include "tests/audio/audio_fixture.h"
#include "tests/support/files.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/ports.h"

using namespace Qt::StringLiterals;

namespace {

class PlayerTest : public AudioFixture {
protected:
    // Writes a tone with makeTone into the fixture's temporary folder and returns its path.
    QString tone(const QString& name, const ToneSpec& spec = {}) {
        QString file = path(name);
        makeTone(file, spec);
        return file;
    }
    // Plays a file to its end and returns what the local output heard, interleaved stereo, without the silence of
    // the blocks around it.
    std::vector<float> playThrough(const QString& file) {
        EXPECT_TRUE(player.OpenFile(file).ok());
        EXPECT_TRUE(player.Loaded());
        int ends = 0;
        // The connection is kept so it can be dropped before the local counter it captures goes
        // out of scope.
        const auto ending = QObject::connect(&player, &TBassSimple::OnEndPlay, [&ends] { ++ends; });
        // Capture starts before Play and stops after the end, so the buffer holds the whole track
        // plus the silent blocks around it.
        output->capture(true);
        EXPECT_TRUE(player.Play(QString()).ok());
        EXPECT_TRUE(waitFor([&] { return ends > 0; }));
        output->capture(false);
        QObject::disconnect(ending);
        std::vector<float> heard = output->frames();
        const auto sound = [](float v) { return v != 0.0f; };
        const auto first = std::find_if(heard.begin(), heard.end(), sound);
        // base() turns the reverse iterator into one pointing one past the last non-zero sample.
        const auto last = std::find_if(heard.rbegin(), heard.rend(), sound).base();
        // An empty or all-silent capture gives an empty result.
        if (first >= last)
            return {};
        // Whole frames only.
        const auto from = heard.begin() + (first - heard.begin()) / 2 * 2;
        const auto to = heard.begin() + (last - heard.begin() + 1) / 2 * 2;
        return {from, to};
    }

    QStringList events;  // outlives the player, whose events may still fire as it goes
    TBassSimpleFX player{library};
};

TEST(PlayTime, FormatsMinutesSecondsAndHours) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "00:00"}, {58.5, "00:58"}, {59.5, "01:00"}, {61, "01:01"}, {3599.5, "1:00:00"}, {3725, "1:02:05"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatPlayTime(c.seconds), QLatin1String(c.text)) << c.seconds;
}

TEST(PlayTime, ErrorNamesCarryTheirCodes) {
    const struct {
        int code;
        const char* text;
    } cases[] = {{0, "BASS_OK (0)"},
                 {2, "BASS_ERROR_FILEOPEN (2)"},
                 {41, "BASS_ERROR_FILEFORM (41)"},
                 {45, "BASS_ERROR_ENDED (45)"},
                 {-1, "BASS_ERROR_UNKNOWN (-1)"},
                 {26, " (26)"}};
    for (const auto& c : cases)
        EXPECT_EQ(AudioErrorName(c.code), QLatin1String(c.text)) << c.code;
}

TEST(PlayTime, StreamTitlesFromMetadata) {
    const QString address = u"http://radio.example:8000/"_s;
    const struct {
        QString metadata;
        std::optional<QString> title;
    } cases[] = {
        {u"StreamTitle='Кино - Звезда';StreamUrl='';"_s, u"Кино - Звезда"_s},
        {u"StreamTitle='';"_s, address},
        {u"StreamTitle='x';"_s, address},
        {u""_s, address},
        {u"StreamUrl='http://x';"_s, std::nullopt},
    };
    // Metadata without a StreamTitle gives no title. An empty title, a one-character title or
    // empty metadata fall back to the address.
    for (const auto& c : cases)
        EXPECT_EQ(streamTitle(c.metadata, address), c.title) << c.metadata.toStdString();
}

TEST_F(PlayerTest, APlayedFileEndsOnceWithNoChannelLeft) {
    const QString file = tone(u"a.mp3"_s);
    std::optional<PlayerStatus> statusAtEnd;
    QObject::connect(&player, &TBassSimple::OnPlay, [&] { events << u"play"_s; });
    QObject::connect(&player, &TBassSimple::OnServerPlay, [&] { events << u"serverPlay"_s; });
    QObject::connect(&player, &TBassSimple::OnServerStop, [&] { events << u"serverStop"_s; });
    // The status is read inside the handler, so it shows the state at the moment OnEndPlay fires.
    const auto ending = QObject::connect(&player, &TBassSimple::OnEndPlay, [this, &statusAtEnd] {
        events << u"end"_s;
        statusAtEnd = player.Status();
    });
    ASSERT_TRUE(player.Play(file).ok());
    EXPECT_EQ(player.Status(), PlayerStatus::Playing);
    ASSERT_TRUE(waitFor([&] { return events.contains(u"end"_s); }));
    EXPECT_EQ(statusAtEnd, PlayerStatus::NoChannel);
    // The short wait after the end lets any late events arrive before the sequence is compared.
    QTest::qWait(100);
    QObject::disconnect(ending);
    // Loading lets go of any earlier channel (serverStop); the end moves the server off before OnEndPlay.
    EXPECT_EQ(events,
              (QStringList{u"serverStop"_s, u"play"_s, u"serverPlay"_s, u"serverStop"_s, u"serverStop"_s, u"end"_s}));
    EXPECT_EQ(player.title(), u"a.mp3"_s) << "no ID3v1 block: the file name";
}

TEST_F(PlayerTest, PauseKeepsThePlaceAndTheSamePathDoesNotReload) {
    const QString file = tone(u"long.mp3"_s, {.seconds = 20});
    ASSERT_TRUE(player.Play(file).ok());
    // The stream is kept to show that a later Play of the same path reuses it.
    const auto stream = player.Stream();
    ASSERT_TRUE(waitFor([&] { return player.SecondsPosition() > 1; }));
    ASSERT_TRUE(player.Pause().ok());
    EXPECT_EQ(player.Status(), PlayerStatus::Paused);
    const double paused = player.SecondsPosition();
    QTest::qWait(50);
    // Positions must match exactly: a paused channel does not advance, even on the fast clock.
    EXPECT_EQ(player.SecondsPosition(), paused);
    player.ChannelLevel(true);
    EXPECT_EQ(player.Channel().left, 0);
    EXPECT_EQ(player.Channel().right, 0);
    ASSERT_TRUE(player.Play(file).ok());
    EXPECT_EQ(player.Stream(), stream) << "the same path plays on";
    EXPECT_EQ(player.Status(), PlayerStatus::Playing);
    EXPECT_GE(player.SecondsPosition(), paused);
    ASSERT_TRUE(player.Pause().ok());  // on the fast clock a playing track moves on at once
    player.setSecondsPosition(10);
    EXPECT_NEAR(player.SecondsPosition(), 10, 0.05);
    EXPECT_NEAR(player.SecondsLength(), 20, 0.1);
    EXPECT_EQ(player.TimeLength(), u"00:20"_s);
    player.Stop();
    EXPECT_EQ(player.Status(), PlayerStatus::NoChannel);
}

TEST_F(PlayerTest, EverySourceComesOutAt44100HzStereoAtItsPitch) {
    // A 48 kHz mono tone must come out as 2 s of 44100 Hz stereo frames and keep its 1 kHz pitch
    // on both channels, measured by zero crossings.
    const QString file = tone(u"mono48.mp3"_s, {.seconds = 2, .frequency = 1000, .sampleRate = 48000, .channels = 1});
    const std::vector<float> out = playThrough(file);
    // The sample count divided by 2 channels and by 44100 gives the length in seconds.
    EXPECT_NEAR(static_cast<double>(out.size()) / 2 / 44100, 2.0, 0.05);
    EXPECT_NEAR(dominantFrequency(out, 0), 1000, 10);
    EXPECT_NEAR(dominantFrequency(out, 1), 1000, 10);
    EXPECT_EQ(player.kHz(), 0) << "no channel after the end";
}

TEST_F(PlayerTest, BitRateOfAConstantRateFileIsItsFramesRate) {
    // Both tones are made without an info frame. The second then gets a 100000-character TXXX
    // frame in an ID3v2 tag, and the expected 128 kbps must not count the tag's bytes.
    const QString plain = tone(u"cbr.mp3"_s, {.seconds = 5, .infoFrame = false});
    const QString tagged = tone(u"tagged.mp3"_s, {.seconds = 5, .infoFrame = false});
    // A big tag (a cover picture, say) is not part of the sound.
    writeId3v2(tagged, 3, [](TagLib::ID3v2::Tag* tag) {
        auto* comment = new TagLib::ID3v2::TextIdentificationFrame("TXXX", TagLib::String::UTF8);
        comment->setText(TagLib::String(std::string(100000, 'x')));
        tag->addFrame(comment);
    });
    for (const QString& file : {plain, tagged}) {
        ASSERT_TRUE(player.OpenFile(file).ok());
        EXPECT_EQ(player.kbps(), 128) << file.toStdString();
        EXPECT_EQ(player.kHz(), 44100);
        EXPECT_EQ(player.ChannelsText(), u"stereo"_s);
    }
}

TEST_F(PlayerTest, SourcesThatCannotPlaySayWhyAndShowNothing) {
    writeBytes(path(u"notes.txt"_s), "text");
    writeBytes(path(u"noextension"_s), "text");
    // 4096 bytes of 0x01 carry an .mp3 name but no playable content, so this case fails at stream
    // creation with the FILEFORM code.
    writeBytes(path(u"broken.mp3"_s), QByteArray(4096, '\x01'));
    const struct {
        QString file;
        QString failure;  // caption|text
    } cases[] = {
        {path(u"missing.mp3"_s), u"Ошибка|Файл не найден\r\n"_s + path(u"missing.mp3"_s)},
        {path(u"notes.txt"_s), u"Ошибка|Неизвестный формат файла\r\n"_s + path(u"notes.txt"_s)},
        {path(u"noextension"_s), u"Ошибка|Неизвестный формат файла\r\n"_s + path(u"noextension"_s)},
        {path(u"broken.mp3"_s), u"Ошибка загрузки|Не удалось создать поток\r\n"_s + path(u"broken.mp3"_s) +
                                    u"\r\nФормат файла не поддерживается, код BASS_ERROR_FILEFORM (41)"_s},
    };
    for (const auto& c : cases) {
        const AudioResult played = player.Play(c.file);
        EXPECT_FALSE(played.ok());
        EXPECT_EQ(played.caption() + u'|' + played.text(), c.failure);
        EXPECT_EQ(player.Status(), PlayerStatus::NoChannel) << c.file.toStdString();
    }
    // The short-name case runs after Reset and is expected to succeed without opening a channel.
    player.Reset();
    EXPECT_TRUE(player.Play(u"ab"_s).ok()) << "a name shorter than 4 characters is ignored";
    EXPECT_EQ(player.Status(), PlayerStatus::NoChannel);
    EXPECT_TRUE(prompt.shown.isEmpty()) << "the player never shows a message itself";
}

TEST_F(PlayerTest, EqualizerRaisesItsBandAndBalanceMutesASide) {
    player.Eqalizer().AutoLoad();
    // At amplitude 0.1, a 12 dB boost (about 3.98 times) peaks near 0.4, below full scale.
    const QString kilo = tone(u"1k.mp3"_s, {.seconds = 2, .frequency = 1000, .amplitude = 0.1});
    const QString low = tone(u"125.mp3"_s, {.seconds = 2, .frequency = 125, .amplitude = 0.1});
    // Flat levels are measured first on the left channel, so later runs are compared as gains in
    // decibels: 20·log10 of the RMS ratio.
    const double flatKilo = rms(playThrough(kilo), 0);
    const double flatLow = rms(playThrough(low), 0);

    player.Eqalizer().setHzLevel(1000, 12);
    EXPECT_EQ(player.Eqalizer().HzLevel(1000), 12);
    // A band matches only its exact centre, so 1001 reads 0, and an absent 10 Hz band reads -1.
    EXPECT_EQ(player.Eqalizer().HzLevel(1001), 0);
    EXPECT_EQ(player.Eqalizer().ReadHz(10), -1);
    EXPECT_NEAR(20 * std::log10(rms(playThrough(kilo), 0) / flatKilo), 12, 1);
    EXPECT_NEAR(20 * std::log10(rms(playThrough(low), 0) / flatLow), 0, 1);

    player.Eqalizer().setHzLevel(1000, 0);
    // The band is back at 0 for the balance check, so the left channel stays near its flat level
    // while the right goes silent.
    player.Eqalizer().setBalance(-100);
    const auto heard = playThrough(kilo);
    EXPECT_GT(rms(heard, 0), flatKilo * 0.5);
    EXPECT_LT(rms(heard, 1), 1e-6) << "the right side of the local output is silent";
}

TEST_F(PlayerTest, AddingABandResetsAPlayingTrack) {
    player.Eqalizer().AutoLoad();
    ASSERT_TRUE(player.Play(tone(u"a.mp3"_s)).ok());
    ASSERT_EQ(player.Status(), PlayerStatus::Playing);
    // After AutoLoad, 1000 is already a band. 20000 is new, and adding it drops the channel and
    // its file name.
    player.Eqalizer().HzAdd(1000);
    EXPECT_EQ(player.Status(), PlayerStatus::Playing) << "an existing band changes nothing";
    player.Eqalizer().HzAdd(20000);
    EXPECT_EQ(player.Status(), PlayerStatus::NoChannel);
    EXPECT_TRUE(player.filename().isEmpty());
}

}  // namespace

namespace {

TEST_F(PlayerTest, MemoryStreamsPlayWithoutTags) {
    const QString file = tone(u"m.mp3"_s);
    QFile source(file);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    // The bytes are shared and const. The same file is opened by path first, so the player already
    // has a title that the memory stream must keep.
    auto memory = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
    int ends = 0;
    const auto ending = QObject::connect(&player, &TBassSimple::OnEndPlay, [&ends] { ++ends; });
    ASSERT_TRUE(player.OpenFile(path(u"m.mp3"_s)).ok());
    ASSERT_TRUE(player.Play(memory).ok());
    EXPECT_EQ(player.Status(), PlayerStatus::Playing);
    EXPECT_TRUE(player.Memory());
    ASSERT_TRUE(waitFor([&] { return ends == 1; }));
    QObject::disconnect(ending);
    EXPECT_EQ(player.title(), u"m.mp3"_s) << "a memory stream keeps the title it found";
}

// The engine opens a web address, so Play returns at once; one that cannot be opened is let go of and told
// afterwards, with the message a channel that cannot be made gives.
TEST_F(PlayerTest, AWebAddressThatCannotBeOpenedFailsAfterPlayHasReturned) {
    std::vector<AudioResult> failures;
    QObject::connect(&player, &TBassSimple::channelFailed,
                     [&failures](const AudioResult& failure) { failures.push_back(failure); });
    // Nothing in this test listens on the port from freePort, so opening the address can only
    // fail.
    const QString address = u"http://127.0.0.1:"_s + QString::number(freePort()) + u"/none"_s;
    ASSERT_TRUE(player.Play(address).ok());
    EXPECT_EQ(player.Status(), PlayerStatus::Playing);
    ASSERT_TRUE(waitFor([&] { return !failures.empty(); }));
    EXPECT_EQ(player.Status(), PlayerStatus::NoChannel);
    EXPECT_EQ(player.Stream(), 0u);
    EXPECT_EQ(failures[0].caption(), u"Ошибка загрузки"_s);
    EXPECT_EQ(failures[0].text(), u"Не удалось создать поток\r\n"_s + address +
                                      u"\r\nФайл не удалось открыть, код BASS_ERROR_FILEOPEN (2)"_s);
}

TEST_F(PlayerTest, WebStreamsShowTheirStreamTitle) {
    const QString file = tone(u"live.mp3"_s, {.seconds = 6});
    QProcess server;
    // The helper server gets the tone and a stream title, and prints its listening port as its
    // first line, which the address is built from.
    server.start(u"python3"_s, {QStringLiteral(MARVOLIN_TESTS_DIR "/support/icy_server.py"), file, u"Кино - Звезда"_s});
    ASSERT_TRUE(server.waitForReadyRead(10000));
    const QString address = u"http://127.0.0.1:"_s + QString::fromLatin1(server.readLine()).trimmed() + u"/live"_s;

    QStringList titles;
    const auto titling =
        QObject::connect(&player, &TBassSimple::OnTitleChange, [this, &titles] { titles << player.title(); });
    ASSERT_TRUE(player.Play(address).ok());
    EXPECT_TRUE(player.Radio());
    ASSERT_TRUE(waitFor([&] { return titles.contains(u"Кино - Звезда"_s); })) << titles.join(u'|').toStdString();
    EXPECT_EQ(titles.first(), u"Loading ..."_s);
    // Until the first metadata block the title is the address; FFmpeg may have read one while opening.
    EXPECT_TRUE(titles[1] == address || titles[1] == u"Кино - Звезда"_s) << titles[1].toStdString();
    QObject::disconnect(titling);
    player.Stop();
    EXPECT_EQ(player.Status(), PlayerStatus::NoChannel);
    // Waiting lets the server process end before the QProcess is destroyed.
    server.waitForFinished(10000);
}

}  // namespace
