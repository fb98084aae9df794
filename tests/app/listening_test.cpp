// Pre-listening and listening to the station's own stream: their own output, never the broadcast.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QSlider>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>

#include <cstring>

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/main_form.h"
#include "audio/bass_simple_fx.h"
#include "audio/bass_simple_server.h"
#include "audio/listen_output.h"
#include "audio/media_player.h"
#include "audio/preview_player.h"
#include "audio/ui/network_player_panel.h"
#include "audio/ui/preview_form.h"
#include "services/event_log.h"
#include "services/time_format.h"
#include "station/on_air_list.h"
#include "station/playlist_entry.h"
#include "station/station_controller.h"
#include "tests/audio/audio_fixture.h"
#include "tests/support/files.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/ports.h"
#include "tests/support/wait_for.h"

using namespace Qt::StringLiterals;

namespace {

// The station on air at real-time pace with its stream server, and the listening output apart from it, whose
// device is a capturing sink.
class ListeningTest : public ::testing::Test {
protected:
    // Each fixture takes a port that is free at construction, so the server a test starts with
    // these settings listens where stationUrl() points. settings.Port must be set before any call
    // of server.Start.
    ListeningTest() { settings.Port = freePort(); }
    // Kills each ffmpeg client that listen() started, so a client whose wait timed out is not left
    // reading the stream after the fixture's server and directory are gone.
    ~ListeningTest() override {
        for (auto& p : clients)
            p->kill();
    }

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QString stationUrl() const { return u"http://127.0.0.1:"_s + QString::number(settings.Port) + u'/'; }
    // Writes a tone into the temporary directory and returns its path. The 30-second default is
    // why the preview test expects the position bar's maximum to be 30.
    QString tone(const QString& name, double frequency, double seconds = 30) {
        makeTone(path(name), {.seconds = seconds, .frequency = frequency});
        return path(name);
    }
    // What the listening device receives over the next `frames` frames.
    std::vector<float> heard(size_t frames) {
        // Capture is on only while waiting. Frames are interleaved stereo, two floats per frame,
        // so heard(22050) waits until the sink holds at least 44100 floats. The buffer is then
        // returned as CapturingSink keeps it.
        device->capture(true);
        EXPECT_TRUE(waitFor([&] { return device->frames().size() >= 2 * frames; }));
        device->capture(false);
        return device->frames();
    }
    // What a real listener of the stream hears for a second, after the burst it gets on connecting.
    std::vector<float> listen() {
        // The earlier output is removed first, so a run where ffmpeg writes nothing cannot return
        // the previous call's recording.
        const QString out = path(u"heard.raw"_s);
        QFile::remove(out);
        clients.push_back(std::make_unique<QProcess>());
        QProcess* ffmpeg = clients.back().get();
        // ffmpeg connects as an ordinary HTTP listener and records 3.5 seconds. It writes raw
        // 32-bit little-endian floats, two channels at 44100 Hz, which is exactly the layout the
        // memcpy below reinterprets.
        ffmpeg->start(u"ffmpeg"_s, {u"-nostdin"_s, u"-v"_s, u"error"_s, u"-i"_s, stationUrl(), u"-t"_s, u"3.5"_s,
                                    u"-f"_s, u"f32le"_s, u"-ac"_s, u"2"_s, u"-ar"_s, u"44100"_s, out});
        // The 30-second limit covers connecting, buffering and decoding 3.5 seconds of stream. The
        // recording is read even if the wait fails, and may then be short or empty.
        EXPECT_TRUE(waitFor([ffmpeg] { return ffmpeg->state() == QProcess::NotRunning; }, 30000));
        const QByteArray bytes = readBytes(out);
        // The count comes from integer division, so a trailing partial float is dropped rather
        // than read past the end.
        std::vector<float> frames(static_cast<size_t>(bytes.size()) / sizeof(float));
        std::memcpy(frames.data(), bytes.constData(), frames.size() * sizeof(float));
        // Only the last 44100 * 2 floats are kept, one second of stereo at 44100 Hz, which leaves
        // out the burst the server sends on connecting. A shorter recording is returned whole,
        // because keep is capped at its size.
        const size_t keep = std::min<size_t>(frames.size(), 44100 * 2);
        return std::vector<float>(frames.end() - static_cast<std::ptrdiff_t>(keep), frames.end());
    }

    // Members are built in declaration order, and that order is relied on: dir before log, which
    // takes dir.path(); station before library; library before player and server.
    QTemporaryDir dir;
    engine::Engine station{engine::makeRealClock(), engine::makeNullSink()};
    AudioLibrary library{station};
    ScriptedPrompt prompt;
    TBassSimpleFX player{library};
    TBassSimpleServer server{library};
    TBassSimpleServer::Settings settings;
    EventLog log{dir.path()};
    // Points at the sink the factory below made last, while ListenOutput owns it through the
    // returned unique_ptr. It stays null until the factory has run, so heard() is only usable once
    // something plays on output.
    CapturingSink* device = nullptr;
    // This factory ignores the device name and the fall-back flag, so every sink this output
    // builds is a capturing one, whatever device is asked for.
    ListenOutput output{log, [this](const std::string&, bool*) {
                            auto sink = std::make_unique<CapturingSink>();
                            device = sink.get();
                            return sink;
                        }};
    // Held here rather than as locals so the destructor can kill a client still running.
    std::vector<std::unique_ptr<QProcess>> clients;
};

TEST_F(ListeningTest, PreListeningPlaysApartFromTheBroadcast) {
    // The station broadcasts a 1000 Hz tone and the preview plays a 440 Hz one, so dominant
    // frequency tells on each output which source it carries.
    ASSERT_TRUE(player.Play(tone(u"station.mp3"_s, 1000, 60)).ok());
    ASSERT_TRUE(server.Start(settings, &player).ok());
    ASSERT_TRUE(server.Active());

    // The preview player is built on the listening output, not on the station engine, which is
    // what keeps it off the stream.
    PreviewPlayer preview{output};
    PreviewForm form{preview};
    const QString file = tone(u"preview.mp3"_s, 440);
    preview.PreviewFile(file);
    ASSERT_NE(preview.player(), nullptr);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), u"preview"_s);
    EXPECT_EQ(form.findChild<QLabel*>(u"sLabel1"_s)->text(), file);
    EXPECT_EQ(form.findChild<QLabel*>(u"sLabel1"_s)->toolTip(), file);
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(form.isModal());

    ASSERT_TRUE(waitFor([&] { return preview.player()->playState() == MediaPlayer::State::Playing; }));
    heard(4410);  // from a block that began after the start
    // The device must carry 440 Hz within 15 Hz while the stream still carries 1000 Hz within 30
    // Hz; both checks together show the two paths do not mix.
    EXPECT_NEAR(dominantFrequency(heard(22050), 0), 440, 15) << "the listening device plays the file";
    EXPECT_NEAR(dominantFrequency(listen(), 0), 1000, 30) << "listeners hear only the station";
    ASSERT_TRUE(waitFor([&] { return preview.player()->currentPosition() >= 1; }));
    // tick() is called by hand in place of the form's timer, so the bar and time label are updated
    // at a known moment after the position passed one second.
    form.tick();
    auto* bar = form.findChild<QSlider*>(u"tbPlayInPlayer"_s);
    EXPECT_EQ(bar->maximum(), 30);
    EXPECT_GE(bar->value(), 1);
    // The label reads the bar's position, then " / " and the file's length, with both parts in
    // FormatSeconds form.
    EXPECT_EQ(form.findChild<QLabel*>(u"lTime"_s)->text(), FormatSeconds(bar->value()) + u" / 00:30"_s);

    auto* pause = form.findChild<QToolButton*>(u"sbPreviewPause"_s);
    pause->click();
    EXPECT_EQ(preview.player()->playState(), MediaPlayer::State::Paused);
    heard(4410);  // past a block the output may have had under way
    // The position is read only after the discarded block, and must not move during the following
    // capture while paused.
    const double pausedAt = preview.player()->currentPosition();
    EXPECT_LT(rms(heard(22050), 0), 1e-4) << "paused, the device gets silence";
    EXPECT_EQ(preview.player()->currentPosition(), pausedAt);
    pause->click();
    EXPECT_EQ(preview.player()->playState(), MediaPlayer::State::Playing);

    auto* mute = form.findChild<QToolButton*>(u"sImage1"_s);
    auto* volume = form.findChild<QSlider*>(u"sbWMPVolume"_s);
    // The volume is set to 60 before muting, so unmuting can be checked to give that value back to
    // the player.
    volume->setValue(60);
    mute->click();
    EXPECT_EQ(form.muteIcon(), 49);
    EXPECT_EQ(volume->value(), 60) << "muting leaves the bar";
    heard(4410);
    EXPECT_LT(rms(heard(22050), 0), 1e-4);
    mute->click();
    EXPECT_EQ(form.muteIcon(), 46);
    EXPECT_EQ(preview.player()->volume(), 60);
    heard(4410);
    EXPECT_GT(rms(heard(22050), 0), 0.1);

    // A value set on the bar from outside tick() counts as the operator's and seeks to second 20.
    // The tick() that follows moves the bar from the player and must leave the position where it
    // is.
    bar->setValue(20);  // the operator's move
    EXPECT_NEAR(preview.player()->currentPosition(), 20, 0.5);
    form.tick();  // the timer's moves do not seek
    EXPECT_NEAR(preview.player()->currentPosition(), 20, 0.5);

    form.close();
    // After close() the preview keeps no player, and no prompt has been shown anywhere in the
    // test.
    EXPECT_EQ(preview.player(), nullptr) << "closing the window lets the player go";
    EXPECT_TRUE(prompt.shown.isEmpty());
}

TEST_F(ListeningTest, AMissingFileOpensNoWindow) {
    PreviewPlayer preview{output};
    PreviewForm form{preview};
    // The spy records the path carried by missingFile. Exactly one emission is expected, with no
    // window shown and no player created.
    QSignalSpy missing(&preview, &PreviewPlayer::missingFile);
    preview.PreviewFile(path(u"gone.mp3"_s));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(preview.player(), nullptr);
    ASSERT_EQ(missing.count(), 1);
    EXPECT_EQ(missing[0][0].toString(), path(u"gone.mp3"_s));
}

TEST_F(ListeningTest, TheStreamPlayerReachesPlayingOnTheStationsStream) {
    ASSERT_TRUE(player.Play(tone(u"station.mp3"_s, 1000, 60)).ok());
    ASSERT_TRUE(server.Start(settings, &player).ok());
    MediaPlayer wmp{output};
    NetworkPlayerPanel panel;
    wmp.setURL(stationUrl());
    // setURL returns while still Buffering; the connection proceeds in the background and reaching
    // Playing is awaited separately.
    EXPECT_EQ(wmp.playState(), MediaPlayer::State::Buffering) << "the window does not wait for the network";
    ASSERT_TRUE(waitFor([&] { return wmp.playState() == MediaPlayer::State::Playing; }));
    // The panel is not tied to the player here; showState is fed its state and progress by hand.
    // Playing gives an empty caption and a visible stop button.
    panel.showState(wmp.playState(), wmp.bufferingProgress());
    EXPECT_TRUE(panel.caption().isEmpty());
    EXPECT_FALSE(panel.findChild<QToolButton*>(u"sbNetworkStop"_s)->isHidden());
    heard(44100);  // past the first second, which the burst on connecting fills
    EXPECT_NEAR(dominantFrequency(heard(44100), 0), 1000, 30);
    // The stream server counts this player as its one client, and after stop() the list must
    // empty, so stopping closes the connection.
    EXPECT_TRUE(waitFor([&] { return server.IPClients.size() == 1; }));

    wmp.stop();
    EXPECT_EQ(wmp.playState(), MediaPlayer::State::Stopped);
    EXPECT_TRUE(waitFor([&] { return server.IPClients.isEmpty(); })) << "stopping lets the stream go";
}

TEST_F(ListeningTest, AStalledStreamShowsBufferingAndStopReleasesIt) {
    // Answers with its headers, then sends nothing.
    QTcpServer stalling;
    ASSERT_TRUE(stalling.listen(QHostAddress::LocalHost));
    // QPointer turns null if the socket is deleted, so the waits below cope with a connection that
    // was torn down.
    QPointer<QTcpSocket> connection;
    QObject::connect(&stalling, &QTcpServer::newConnection, &stalling, [&] {
        connection = stalling.nextPendingConnection();
        // Any request bytes are consumed and answered with headers only. No audio body ever
        // follows, so the player can never leave Buffering.
        QObject::connect(connection, &QTcpSocket::readyRead, connection, [&] {
            connection->readAll();
            connection->write("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n");
        });
    });
    MediaPlayer wmp{output};
    NetworkPlayerPanel panel;
    wmp.setURL(u"http://127.0.0.1:"_s + QString::number(stalling.serverPort()) + u'/');
    // The wait lasts until the headers are fully written and the socket is still open, so the
    // player has its answer but no data.
    ASSERT_TRUE(waitFor([&] { return connection && connection->bytesToWrite() == 0 && connection->isOpen(); }));
    EXPECT_EQ(wmp.playState(), MediaPlayer::State::Buffering);
    panel.showState(wmp.playState(), wmp.bufferingProgress());
    // With no audio received, progress stays 0 and the caption is a newline followed by the
    // buffering text. Play, stop, volume bar and volume picture are all hidden.
    EXPECT_EQ(panel.caption(), u"\nБуферизация 0%"_s);
    for (const char* name : {"sbNetworkPlay", "sbNetworkStop", "tbVolumeNetworkWMP", "iVolume"})
        EXPECT_TRUE(panel.findChild<QWidget*>(QString::fromLatin1(name))->isHidden()) << name;

    wmp.stop();
    EXPECT_EQ(wmp.playState(), MediaPlayer::State::Stopped);
    // After stop() the panel shows play again with an empty caption, and the wait accepts either a
    // deleted or an unconnected socket as the connection let go.
    panel.showState(wmp.playState(), wmp.bufferingProgress());
    EXPECT_FALSE(panel.findChild<QWidget*>(u"sbNetworkPlay"_s)->isHidden()) << "the operator can start again";
    EXPECT_TRUE(panel.caption().isEmpty());
    EXPECT_TRUE(waitFor([&] { return !connection || connection->state() == QAbstractSocket::UnconnectedState; }))
        << "the connection is let go";
}

TEST(ListenOutputTest, AGoneDeviceFallsBackToTheDefaultWithALine) {
    QTemporaryDir dir;
    EventLog log{dir.path()};
    // The factory reports a fall-back for any non-empty name. The default device must leave no
    // Errors.txt, and the named one must log that it is unavailable.
    ListenOutput output{log, [](const std::string& name, bool* fellBack) {
                            *fellBack = !name.empty();
                            return engine::makeNullSink();
                        }};
    output.setDevice(ListenOutput::defaultDeviceName());
    // engine() is called after each setDevice, and the files are checked only after that.
    output.engine();
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(u"Errors.txt"_s)));

    // aboutToChange must fire once for the new device, so players using the old one can release it
    // first.
    QSignalSpy changing(&output, &ListenOutput::aboutToChange);
    output.setDevice(u"Наушники USB"_s);
    EXPECT_EQ(changing.count(), 1) << "the players let go before the device changes";
    output.engine();
    EXPECT_TRUE(readUtf8(QDir(dir.path()).filePath(u"Errors.txt"_s))
                    .contains(u"Устройство предпрослушивания \"Наушники USB\" недоступно"_s));
}

// Every way the operator asks to pre-listen reaches the window.
TEST(ListeningCallers, MenuToolbarDoubleClickAndNeighbourLabelsPreListen) {
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    const QString file = QDir(dir.path()).filePath(u"entry.mp3"_s);
    makeMp3(file);
    // Builds the whole program on the temporary directory, given with a trailing slash, and adds a
    // single entry whose file exists.
    Application app(dir.path() + u'/', prompt);
    app.onAirList().append({{file, u"A"_s, u"a"_s, u"0:01"_s, u"1"_s}});
    PreviewForm* form = nullptr;
    // The preview window is found among the top-level widgets the program created; when several
    // match, the last one found is kept.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<PreviewForm*>(w))
            form = f;
    ASSERT_NE(form, nullptr);
    auto* label = form->findChild<QLabel*>(u"sLabel1"_s);
    MainForm& main = app.mainWindow();

    const struct {
        const char* how;
        std::function<void()> act;
    } ways[] = {
        {"N24", [&] { main.findChild<QAction*>(u"N24"_s)->trigger(); }},
        {"ToolButton6", [&] { main.findChild<QToolButton*>(u"ToolButton6"_s)->click(); }},
        {"double-click", [&] { app.station().entryActivated(); }},
        {"lNextTrackName",
         [&] {
             // The path the window must show is placed in lNextTrackInfo's tooltip, while the
             // click lands on lNextTrackName.
             main.findChild<QLabel*>(u"lNextTrackName"_s)->setText(u"A - a"_s);
             main.findChild<QLabel*>(u"lNextTrackInfo"_s)->setToolTip(file);
             QTest::mouseClick(main.findChild<QLabel*>(u"lNextTrackName"_s), Qt::LeftButton);
         }},
    };
    // Each way starts from a closed window, an empty label and row 0 selected, so no pass can
    // succeed on what the previous one left behind.
    for (const auto& way : ways) {
        form->close();
        label->clear();
        app.onAirList().setSelected(0);
        way.act();
        EXPECT_TRUE(form->isVisible()) << way.how;
        EXPECT_EQ(label->text(), file) << way.how;
    }

    form->close();
    label->clear();
    // The previous-track box gets the file in its tooltip too, yet its click must open nothing;
    // the expectation's own message gives the reason.
    main.findChild<QLabel*>(u"lPrevTrackInfo"_s)->setToolTip(file);
    QTest::mouseClick(main.findChild<QLabel*>(u"lPrevTrackInfo"_s), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible()) << "a box that shows \"-\" has no entry";
}

}  // namespace
