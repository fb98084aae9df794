// The air left alone: dead air, the fallback folder, resuming after a crash, the autostart entry, notifications
// and the recording of the air.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

#include "audio/audio_library.h"
#include "audio/bass_simple_fx.h"
#include "audio/bass_simple_server.h"
#include "audio/engine/engine.h"
#include "audio/engine/frame_chain.h"
#include "services/options.h"
#include "station/air_recording.h"
#include "station/autostart_entry.h"
#include "station/desktop_notifier.h"
#include "station/fallback_source.h"
#include "station/listener_monitor.h"
#include "station/on_air_list.h"
#include "station/on_air_marker.h"
#include "station/silence_watchdog.h"
#include "station/site_reporter.h"
#include "station/station_controller.h"
#include "station/station_vars.h"
#include "tests/support/files.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/notification_service.h"
#include "tests/support/ports.h"
#include "tests/support/private_bus.h"
#include "tests/support/scripted_prompt.h"
#include "tests/support/station_rig.h"
#include "tests/support/wait_for.h"

using namespace Qt::StringLiterals;

namespace {

TEST(SilenceWatchdog, RaisesOnceWhenTheAirStaysUnderTheThresholdForTheSetSeconds) {
    using Levels = std::vector<std::optional<double>>;
    // quiet(n) gives n seconds at -70, below the -50 threshold every case uses.
    const auto quiet = [](int seconds) { return Levels(static_cast<size_t>(seconds), -70.0); };
    const auto join = [](Levels a, const Levels& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Limits hold the on switch, the threshold and the seconds, in that order. With 15 seconds,
    // the first alert comes at check 16 and the next at check 32, because the count starts afresh
    // after each alert. A loud second at check 11 restarts the count, so quiet from check 12
    // raises at check 27.
    const struct Case {
        const char* name;
        SilenceWatchdog::Limits limits;
        Levels levels;  // one a second
        std::vector<int> raisedAt;
    } cases[] = {
        {"quiet", {true, -50, 15}, quiet(40), {16, 32}},
        {"loud", {true, -50, 15}, Levels(40, -20.0), {}},
        {"at the threshold is not quiet", {true, -50, 15}, Levels(40, -50.0), {}},
        {"digital silence", {true, -50, 5}, Levels(8, -INFINITY), {6}},
        {"a loud moment starts afresh", {true, -50, 15}, join(join(quiet(10), {-10.0}), quiet(20)), {27}},
        {"nothing on air starts afresh", {true, -50, 15}, join(join(quiet(10), {std::nullopt}), quiet(20)), {27}},
        {"switched off", {false, -50, 15}, quiet(40), {}},
    };
    for (const Case& c : cases) {
        qint64 now = 0;
        size_t step = 0;
        // The level for the current step, the limits and a clock that moves one second per check
        // all reach the watchdog through lambdas.
        SilenceWatchdog watchdog([&] { return c.levels[step]; }, [&] { return c.limits; }, [&] { return now; });
        std::vector<int> raised;
        QObject::connect(&watchdog, &SilenceWatchdog::silence, [&](int seconds) {
            EXPECT_EQ(seconds, c.limits.seconds);
            // Records the check number, counted from one.
            raised.push_back(static_cast<int>(step) + 1);
        });
        for (step = 0; step < c.levels.size(); ++step) {
            now += 1000;
            watchdog.check();
        }
        EXPECT_EQ(raised, c.raisedAt) << c.name;
    }
}

TEST(FallbackSource, PlaysEveryFileOfTheFolderOnceARoundAndReadsItAgainForTheNext) {
    QTemporaryDir dir;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "notes.txt"})
        writeBytes(QDir(dir.path()).filePath(QString::fromLatin1(name)), "x");
    QString folder;
    int shuffles = 0;
    // The shuffle reverses the list, which makes the order predictable.
    FallbackSource source([&] { return folder; },
                          [&](QStringList& files) {
                              ++shuffles;
                              std::reverse(files.begin(), files.end());
                          });
    EXPECT_FALSE(source.configured());
    // With no folder set, next gives an empty path.
    EXPECT_TRUE(source.next().isEmpty());
    folder = dir.path();
    ASSERT_TRUE(source.configured());
    QStringList round;
    for (int i = 0; i < 3; ++i)
        round << QFileInfo(source.next()).fileName();
    // Reversed order: c, b, a. notes.txt is not among them.
    EXPECT_EQ(round, (QStringList{u"c.mp3"_s, u"b.mp3"_s, u"a.mp3"_s}));
    writeBytes(QDir(dir.path()).filePath(u"d.mp3"_s), "x");
    // The used-up round makes the folder be read again. d.mp3 then comes first after the reversal.
    EXPECT_EQ(QFileInfo(source.next()).fileName(), u"d.mp3"_s) << "a file added meanwhile joins the next round";
    EXPECT_GE(shuffles, 2);

    for (int i = 0; i < 3; ++i)
        source.failed();
    EXPECT_FALSE(source.exhausted());
    source.failed();
    EXPECT_TRUE(source.exhausted()) << "every file of the round failed";
    // A success clears the run of failures.
    source.played();
    EXPECT_FALSE(source.exhausted());
}

// The station's parts in real time over a real library, with a silence watch on a clock the test moves.
class AirWatchTest : public StationRig {
protected:
    AirWatchTest() : StationRig(true) {
        // Site reporting and stop notices are switched off, and a free port keeps the server from
        // clashing with one already in use.
        options.setFlag(Opt::chShowListenCountOnSite, false);
        options.setFlag(Opt::chNotifyStopStation, false);
        options.setInteger(Opt::ePort, freePort());
        // Server updates feed the listener monitor, a silence alert goes to the station, and every
        // new track restarts the watchdog's count.
        QObject::connect(&server, &TBassSimpleServer::OnUpdate, &listeners, &ListenerMonitor::serverUpdate);
        QObject::connect(&watchdog, &SilenceWatchdog::silence, &station, &StationController::silenceOnAir);
        QObject::connect(&station, &StationController::trackStarted, &watchdog, &SilenceWatchdog::restart);
    }
    ~AirWatchTest() override { station.stopForQuit(false); }

    QString tone(const QString& name, double frequency, double seconds, double amplitude = 0.37) {
        QString file = path(name);
        makeTone(file, {.seconds = seconds, .frequency = frequency, .kbps = 64, .amplitude = amplitude});
        return file;
    }
    void entry(const QString& file) {
        // Appends a row with a fixed artist, the file's base name as title, and a fixed length.
        list.append({{file, u"Artist"_s, QFileInfo(file).baseName(), u"0:10"_s, u"10"_s}});
    }
    // Both logs are joined so a test can search either one for a message.
    QString logText() const { return readUtf8(path(u"Log.txt"_s)) + readUtf8(path(u"Errors.txt"_s)); }
    // Moves the watch's clock a second on at each pass, until `done` or `passes` are over.
    template <typename Pred>
    bool watchUntil(Pred done, int passes = 200) {
        // Each pass gives the event loop and the player about 40 ms of real time while the watch
        // clock jumps a whole second, so silence limits are reached far faster than in real time.
        for (int i = 0; i < passes && !done(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(20);
            clockMs += 1000;
            watchdog.check();
        }
        return done();
    }
    // The tone a listener hears over `seconds`, by its rising zero crossings; 0 when none.
    double heardFrequency(double seconds) {
        QProcess ffmpeg;
        const QString heard = path(u"heard.raw"_s);
        // ffmpeg connects as a listener to the station URL and decodes `seconds` of the stream to
        // raw mono 32-bit float at 44100 Hz.
        ffmpeg.start(u"ffmpeg"_s,
                     {u"-nostdin"_s, u"-y"_s, u"-v"_s, u"error"_s, u"-i"_s, vars.StationURL + u"/"_s, u"-t"_s,
                      QString::number(seconds), u"-f"_s, u"f32le"_s, u"-ac"_s, u"1"_s, u"-ar"_s, u"44100"_s, heard});
        QElapsedTimer timer;
        timer.start();
        // Keeps processing events for up to 30 s so the server can go on serving the listener.
        while (ffmpeg.state() != QProcess::NotRunning && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const QByteArray bytes = readBytes(heard);
        const auto* samples = reinterpret_cast<const float*>(bytes.constData());
        const qsizetype count = bytes.size() / qsizetype(sizeof(float));
        // The last second: the stream's burst may begin with what played before.
        if (count < 44100)
            return 0;
        int crossings = 0;
        // Counts rising zero crossings over the last 44100 samples, which is one second, so the
        // count equals the frequency in Hz: a 440 tone gives about 440.
        for (qsizetype i = count - 44100 + 1; i < count; ++i)
            crossings += samples[i - 1] < 0 && samples[i] >= 0;
        return crossings;
    }

    // The watchdog's clock, which only watchUntil moves.
    qint64 clockMs = 0;
    SilenceWatchdog watchdog{[this] { return station.levelOnAir(); },
                             [this] {
                                 // Limits are read from options at each check, so a test can
                                 // change the seconds or threshold after construction.
                                 return SilenceWatchdog::Limits{options.flag(Opt::chSilenceWatchdog),
                                                                double(options.integer(Opt::eSilenceThreshold)),
                                                                options.integer(Opt::eSilenceSeconds)};
                             },
                             [this] { return clockMs; }};
};

TEST_F(AirWatchTest, ATrackOfDigitalSilenceIsSkippedAfterTheSetSecondsAndLoggedWithItsFile) {
    // Amplitude 0 makes 30 seconds of digital silence.
    const QString silent = tone(u"silent.mp3"_s, 440, 30, 0);
    const QString music = tone(u"music.mp3"_s, 440, 30);
    entry(silent);
    entry(music);
    QSignalSpy alerts(&station, &StationController::alert);
    station.StartStation();
    ASSERT_TRUE(station.onAir());
    ASSERT_TRUE(watchUntil([&] { return player.filename() == music; }));
    // The log line names the silent file and the 15 seconds the limit was set to.
    EXPECT_TRUE(logText().contains(u"Тишина в эфире 15 с: "_s + silent)) << logText().toStdString();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0][0].toString().startsWith(u"Тишина в эфире"_s));
    // Over 40 more passes the music is never skipped.
    EXPECT_FALSE(watchUntil([&] { return player.filename() != music; }, 40)) << "music is never taken for silence";
}

TEST_F(AirWatchTest, TheThirdDeadTrackInARowHandsTheAirToTheFallbackFolder) {
    QDir(dir.path()).mkdir(u"fallback"_s);
    const QString fallback = tone(u"fallback/f.mp3"_s, 880, 30);
    options.setText(Opt::eFallbackFolder, path(u"fallback"_s));
    // A 5-second limit lets three dead entries go by quickly.
    options.setInteger(Opt::eSilenceSeconds, 5);
    for (const QString& name : {u"s1.mp3"_s, u"s2.mp3"_s, u"s3.mp3"_s, u"s4.mp3"_s})
        entry(tone(name, 440, 30, 0));
    QSignalSpy fallbackChanges(&station, &StationController::fallbackChanged);
    station.StartStation();
    ASSERT_TRUE(watchUntil([&] { return player.filename() == fallback; }));
    EXPECT_EQ(logText().count(u"Тишина в эфире 5 с"_s), 3);
    // The switch comes after the third dead entry, so s4 never appears in the log.
    EXPECT_FALSE(logText().contains(u"s4.mp3"_s)) << "the fourth dead entry is never tried";
    EXPECT_TRUE(logText().contains(u"Эфир переключён на резервную папку (тишина в эфире три раза подряд)"_s));
    ASSERT_EQ(fallbackChanges.size(), 1);
    EXPECT_TRUE(station.onFallback());
}

TEST_F(AirWatchTest, AListThatCannotPlayGivesListenersTheFallbackUntilAPlayableEntryIsAdded) {
    QDir(dir.path()).mkdir(u"fallback"_s);
    tone(u"fallback/f.mp3"_s, 880, 60);
    options.setText(Opt::eFallbackFolder, path(u"fallback"_s));
    // Neither file exists, so no entry of the list can play.
    entry(path(u"gone1.mp3"_s));
    entry(path(u"gone2.mp3"_s));
    QSignalSpy notices(&station, &StationController::notice);
    station.StartStation();
    // The station goes to the fallback straight away at start.
    ASSERT_TRUE(station.onFallback());
    EXPECT_TRUE(logText().contains(u"Эфир переключён на резервную папку (ни одна запись эфира не воспроизводится)"_s));
    EXPECT_NEAR(heardFrequency(3), 880, 30) << "the fallback's tone, not the quiet one";

    const QString music = tone(u"music.mp3"_s, 440, 60);
    // A playable entry takes the air back from the fallback at once, as index 2.
    entry(music);
    EXPECT_FALSE(station.onFallback());
    EXPECT_EQ(player.filename(), music);
    EXPECT_EQ(list.currentIndex(), 2);
    EXPECT_TRUE(logText().contains(u"эфир вернулся к списку"_s));
    // Long enough to get past the burst of the fallback's tone that a new listener is sent first.
    EXPECT_NEAR(heardFrequency(6), 440, 30);
    QStringList told;
    for (const QList<QVariant>& n : notices)
        told << n[0].toString();
    EXPECT_TRUE(told.join(u'|').contains(u"резервную папку"_s)) << told.join(u'|').toStdString();
    EXPECT_TRUE(told.join(u'|').contains(u"вернулся к списку"_s));
}

TEST_F(AirWatchTest, StartingOnAirAtLaunchResumesTheEntryACrashLeftOnAir) {
    const QString a = tone(u"a.mp3"_s, 440, 30);
    const QString b = tone(u"b.mp3"_s, 660, 30);
    const QString c = tone(u"c.mp3"_s, 880, 30);
    // With no marker, the current entry 0 resumes. A marker at index 1 holding b resumes b. A
    // marker at index 0 holding c is matched by its file instead of its index, so c resumes.
    const struct Case {
        const char* name;
        std::optional<OnAirMarker::Entry> left;
        QString resumed;
    } cases[] = {
        {"no crash: the saved entry", std::nullopt, a},
        {"the entry left on air", OnAirMarker::Entry{1, b}, b},
        {"found by its file when the list moved", OnAirMarker::Entry{0, c}, c},
    };
    for (const Case& k : cases) {
        list.clear();
        for (const QString& file : {a, b, c})
            entry(file);
        list.setCurrentIndex(0);
        // The marker in the data folder records the entry that is on air.
        OnAirMarker marker(dir.path());
        if (k.left)
            marker.write(*k.left);
        station.startOnAirAtLaunch();
        EXPECT_TRUE(station.onAir()) << k.name;
        EXPECT_EQ(player.filename(), k.resumed) << k.name;
        ASSERT_TRUE(marker.read()) << k.name;
        EXPECT_EQ(marker.read()->file, k.resumed) << "the marker follows the air";
        station.StopStation();
        EXPECT_FALSE(marker.read()) << "a clean stop clears it";
    }
}

TEST(AutostartEntry, AppearsAndDisappearsWithTheOptionAndStartsTheProgramWhereverItLies) {
    QTemporaryDir config;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // Points XDG_CONFIG_HOME at a temporary folder so the entry is written there. The saved value
    // is put back at the end.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // The program path contains spaces, quotes and a percent sign. The expected file name keeps
    // none of the quotes, the space or the percent part.
    const AutostartEntry entry(config.path() + u"/my radio/\"marvolin\" 100%"_s, u"/opt/icon.png"_s);
    EXPECT_EQ(entry.path(), config.path() + u"/autostart/marvolin.desktop"_s);
    ASSERT_TRUE(entry.apply(true));
    ASSERT_TRUE(QFile::exists(entry.path()));
    const QString text = readUtf8(entry.path());
    // Following the desktop entry Exec rules, the whole path is quoted, each inner quote is
    // escaped with a backslash that is doubled again for the file's own escaping, and % is
    // doubled.
    EXPECT_TRUE(text.contains(u"Exec=\""_s + config.path() + u"/my radio/\\\\\"marvolin\\\\\" 100%%\"\n"_s))
        << text.toStdString();
    QProcess validate;
    validate.start(u"desktop-file-validate"_s, {entry.path()});
    ASSERT_TRUE(validate.waitForFinished(10000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
    ASSERT_TRUE(entry.apply(false));
    EXPECT_FALSE(QFile::exists(entry.path()));
    // Removing an entry that is not there still counts as success.
    EXPECT_TRUE(entry.apply(false)) << "nothing to remove is no failure";
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

TEST(DesktopNotifier, ABalloonGoesToTheTrayOrTheDesktopServiceOrTheLog) {
    QTemporaryDir dir;
    EventLog log(dir.path());
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    // A named connection to a private bus keeps notifications off the user's own session bus.
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address, u"notifier"_s);
    DesktopNotifier notifier(log, connection, u"file:///opt/marvolin.png"_s);

    // No tray, no service: the log only.
    EXPECT_EQ(notifier.notify(u"Marvolin"_s, u"Кодировщик остановился"_s, BalloonKind::Error, 6000),
              DesktopNotifier::Path::LogOnly);
    // With neither a tray nor a service, the text reaches only Log.txt.
    EXPECT_TRUE(readUtf8(QDir(dir.path()).filePath(u"Log.txt"_s)).contains(u"Кодировщик остановился"_s));

    NotificationService service(bus.address);
    ASSERT_TRUE(service.ready);
    // Once a notification service runs on the bus, the desktop path is taken.
    EXPECT_EQ(notifier.notify(u"Marvolin"_s, u"Тишина в эфире 15 с: a&b.mp3"_s, BalloonKind::Error, 6000),
              DesktopNotifier::Path::Desktop);
    ASSERT_TRUE(waitFor([&] { return service.received().size() == 1; }, 10000));
    const QJsonObject shown = service.received().first();
    EXPECT_EQ(shown[u"app"_s].toString(), u"Marvolin"_s);
    EXPECT_EQ(shown[u"summary"_s].toString(), u"Marvolin"_s);
    // The ampersand in the body is sent as &amp;, since notification bodies may carry markup.
    EXPECT_EQ(shown[u"body"_s].toString(), u"Тишина в эфире 15 с: a&amp;b.mp3"_s);
    EXPECT_EQ(shown[u"icon"_s].toString(), u"file:///opt/marvolin.png"_s);
    // An Error balloon is sent with urgency 2, as a byte.
    EXPECT_EQ(shown[u"hints"_s].toObject()[u"urgency"_s].toInt(), 2);
    EXPECT_TRUE(shown[u"urgency_is_byte"_s].toBool());
    EXPECT_EQ(shown[u"timeout"_s].toInt(), 6000);

    int trayShown = 0;
    // The tray callback returns true when it has shown the balloon, and then nothing goes to the
    // service.
    notifier.setTray([&](const QString&, const QString&, BalloonKind, int) { return ++trayShown > 0; });
    EXPECT_EQ(notifier.notify(u"Marvolin"_s, u"Обновление"_s, BalloonKind::Information, 4000),
              DesktopNotifier::Path::Tray);
    EXPECT_EQ(trayShown, 1);
    // Waits a while so that a late second delivery would be caught.
    QTest::qWait(300);
    EXPECT_EQ(service.received().size(), 1) << "a tray that shows it takes it alone";
    // Dropping the named connection frees its name.
    QDBusConnection::disconnectFromBus(u"notifier"_s);
}

// The recording of the air on a clock the test moves: files per hour, each beginning with a frame.
class AirRecordingTest : public AirWatchTest {
protected:
    AirRecordingTest() {
        // The recorder's clock is base plus offsetSeconds, so setting offsetSeconds to 3600 moves
        // it into the next hour.
        server.airRecorder().setClock([this] { return base + std::chrono::seconds(offsetSeconds.load()); });
        options.setFlag(Opt::chRecordAir, true);
        options.setText(Opt::eRecordAirFolder, path(u"air"_s));
    }
    QString airFile(std::chrono::seconds after) const {
        // The path the recorder names for a moment `after` past base, inside the air folder.
        return path(u"air/"_s + QString::fromStdString(engine::AirRecorder::fileName(base + after)));
    }
    qint64 size(const QString& file) const { return QFileInfo(file).size(); }

    // Half past some hour, local time.
    const std::chrono::system_clock::time_point base = [] {
        // tm_isdst of -1 lets mktime decide whether summer time applies to the given local time.
        std::tm local{};
        local.tm_year = 2026 - 1900;
        local.tm_mon = 11;
        local.tm_mday = 13;
        local.tm_hour = 13;
        local.tm_min = 30;
        local.tm_isdst = -1;
        return std::chrono::system_clock::from_time_t(std::mktime(&local));
    }();
    std::atomic<qint64> offsetSeconds{0};
    // Links the recording option and folder to the server's recorder and raises alerts when
    // recording fails.
    AirRecording recording{options, server, log};
};

TEST_F(AirRecordingTest, TheAirIsRecordedHourByHourAndEachFilePlaysFromItsFirstByte) {
    QDir(dir.path()).mkdir(u"air"_s);
    // One recording named far in the past, one from 48 hours ago, and one whose name does not fit
    // the recordings' pattern.
    const QString old = path(u"air/2026-11-01 10-00.mp3"_s);
    const QString recent = airFile(-std::chrono::hours(48));
    const QString other = path(u"air/notes.mp3"_s);
    for (const QString& file : {old, recent, other})
        writeBytes(file, "x");
    entry(tone(u"music.mp3"_s, 440, 60));
    station.StartStation();
    ASSERT_TRUE(server.Active());
    const QString first = airFile({});
    // The first file growing past 16000 bytes shows that recording is under way.
    ASSERT_TRUE(waitFor([&] { return size(first) > 16000; }, 20000)) << logText().toStdString();
    offsetSeconds = 3600;
    const QString second = airFile(std::chrono::hours(1));
    ASSERT_TRUE(waitFor([&] { return size(second) > 16000; }, 20000));
    station.StopStation();

    EXPECT_FALSE(QFile::exists(old)) << "older than the days kept";
    EXPECT_TRUE(QFile::exists(recent));
    EXPECT_TRUE(QFile::exists(other)) << "not a recording";
    // The clock stands at half past, but the file is named for the start of the hour.
    EXPECT_TRUE(first.endsWith(u" 13-00.mp3"_s)) << first.toStdString();
    for (const QString& file : {first, second}) {
        const QByteArray bytes = readBytes(file);
        ASSERT_GE(bytes.size(), 4);
        // A nonzero frame length at byte 0 means the file opens on an MPEG frame header.
        EXPECT_GT(engine::mpegFrameLength(reinterpret_cast<const uint8_t*>(bytes.constData())), 0u)
            << "a frame at the first byte of " << file.toStdString();
        QProcess ffmpeg;
        // ffmpeg decodes the whole file and discards the output. Exit code 0 with nothing on
        // stderr means the file decodes cleanly.
        ffmpeg.start(u"ffmpeg"_s, {u"-nostdin"_s, u"-v"_s, u"error"_s, u"-i"_s, file, u"-f"_s, u"null"_s, u"-"_s});
        ASSERT_TRUE(ffmpeg.waitForFinished(30000));
        EXPECT_EQ(ffmpeg.exitCode(), 0);
        EXPECT_TRUE(ffmpeg.readAllStandardError().trimmed().isEmpty()) << file.toStdString();
    }
}

TEST_F(AirRecordingTest, AFullDiskStopsTheRecordingWithANoticeWhileTheStreamGoesOn) {
    QDir(dir.path()).mkdir(u"air"_s);
    // The first hour's file is a link to /dev/full, where every write fails for lack of space, so
    // recording fails on its first write.
    ASSERT_TRUE(QFile::link(u"/dev/full"_s, airFile({})));
    QSignalSpy alerts(&recording, &AirRecording::alert);
    entry(tone(u"music.mp3"_s, 440, 60));
    station.StartStation();
    ASSERT_TRUE(waitFor([&] { return alerts.size() == 1; }, 20000));
    EXPECT_TRUE(alerts[0][0].toString().startsWith(u"Запись эфира остановлена"_s));
    // The recorder stops, while the server stays active.
    EXPECT_FALSE(server.airRecorder().recording());
    EXPECT_TRUE(server.Active());
    EXPECT_NEAR(heardFrequency(2), 440, 30) << "listeners still hear the air";
}

}  // namespace
