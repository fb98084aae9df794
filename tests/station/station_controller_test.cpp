/*
 * Drives the station controller end to end through a shared rig and checks what each action leaves
 * behind. Tests put generated tones into the library table and the on-air list, then drive the
 * station by SwitchTrack, StartStation, PauseStation, StopStation, saved settings or media-key
 * calls over a private D-Bus. They then check the player's status, the recorded switches, rotation
 * counts, Log.txt, Errors.txt, prompts and emitted signals. StationTest runs on the fast clock and
 * can start a Python web site whose requests are read back from site.log. LiveStationTest runs at
 * real-time pace with the real encoder and listener server, and external listeners (ffmpeg, curl)
 * decode what actually goes out.
 */
#include "station/station_controller.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <taglib/id3v2tag.h>
#include <unistd.h>

#include "audio/audio_library.h"
#include "audio/bass_simple_fx.h"
#include "audio/bass_simple_server.h"
#include "audio/engine/engine.h"
#include "library/library_import.h"
#include "library/loudness_analysis.h"
#include "services/options.h"
#include "station/broadcast_status.h"
#include "station/listener_monitor.h"
#include "station/mpris_service.h"
#include "station/now_playing.h"
#include "station/on_air_list.h"
#include "station/playlist_commands.h"
#include "station/site_reporter.h"
#include "station/station_vars.h"
#include "station/stream_status_feed.h"
#include "tests/support/files.h"
#include "tests/support/heap_bytes.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/ports.h"
#include "tests/support/private_bus.h"
#include "tests/support/scripted_prompt.h"
#include "tests/support/station_rig.h"
#include "tests/support/wait_for.h"

using namespace Qt::StringLiterals;

namespace {

// The station's parts, with the listener count kept from the site and followed as the program follows it.
template <bool RealTime>
class StationParts : public StationRig {
protected:
    // RealTime goes to the rig and picks the pace: StationTest passes false and runs on the fast
    // clock, LiveStationTest passes true and plays at real-time pace.
    StationParts() : StationRig(RealTime) {
        // The site count starts off so that no test reports to a site by accident; startSite turns
        // it back on together with the integration.
        options.setFlag(Opt::chShowListenCountOnSite, false);
        // Each server update reaches the monitor through this connection. Tests that start no
        // server fill server.IPClients themselves and call serverUpdate by hand.
        QObject::connect(&server, &TBassSimpleServer::OnUpdate, &listeners, &ListenerMonitor::serverUpdate);
    }
};

class StationTest : public StationParts<false> {
protected:
    // The site process is killed if a test leaves it running, so no python3 child outlives its
    // fixture.
    ~StationTest() override {
        if (site_.state() != QProcess::NotRunning)
            site_.kill();
    }

    // A library row and an on-air entry for a short tone.
    void track(const QString& name, double frequency, double seconds = 0.5) {
        // The file is named after the entry, so rotations(name) can find the same row again by its
        // path.
        const QString file = path(name + u".mp3"_s);
        // A 32 kbps tone keeps the file small; the default half second ends quickly on the fast
        // clock, and tests that need a track to stay on air pass longer durations.
        makeTone(file, {.seconds = seconds, .frequency = frequency, .kbps = 32});
        TrackRecord row;
        row.File = file;
        row.Artist = u"Artist "_s + name;
        row.Title = name;
        // The row's Duration and the list's "0:01"/"1" are fixed whatever the tone's real length,
        // so the station's switching comes from the player ending, not from these figures.
        row.Duration = 1;
        table.appendRecord(row);
        // The table is refreshed after each append so that LocateTrack in rotations and the
        // station's rotation writes see the new row.
        table.refresh();
        // The list entry takes the same artist and title as the row;
        // RemovePreviousModeRecordsWhatLeftTheAir expects "Artist A - A" in its history line
        // because of this.
        list.append({{file, row.Artist, row.Title, u"0:01"_s, u"1"_s}});
    }
    // Reads the rotation count (RCount) of the row whose file belongs to name. It works by moving
    // the table's current row, so it must not be called between steps that depend on that row.
    int rotations(const QString& name) {
        table.LocateTrack(path(name + u".mp3"_s));
        return table.currentRecord()->RCount;
    }
    // Starts the stand-in web site and points the options at it.
    void startSite() {
        // The script receives the log path as its argument; each request it serves is read back
        // from that file by siteRequests.
        site_.start(u"python3"_s, {QStringLiteral(MARVOLIN_TESTS_DIR "/support/site_server.py"), path(u"site.log"_s)});
        // The first line the script prints is its port, so the test waits up to ten seconds for
        // that line before building any address.
        ASSERT_TRUE(site_.waitForReadyRead(10000));
        // Builds the site's base address from the printed port, with a trailing slash, so that
        // other paths such as the misbehaving kinds can be appended to it.
        siteAddress_ = u"http://127.0.0.1:"_s + QString::fromLatin1(site_.readLine()).trimmed() + u'/';
        // Requests go under /radio/, which is why the expected paths read /radio/fileinfo.php and
        // /radio/status.php.
        options.setText(Opt::eIntegrationHost, siteAddress_ + u"radio/"_s);
        options.setFlag(Opt::chUseIntegration, true);
        options.setFlag(Opt::chShowListenCountOnSite, true);
    }
    // Each non-empty line is one request path, in the order the site received it.
    QStringList siteRequests() const { return readUtf8(path(u"site.log"_s)).split(u'\n', Qt::SkipEmptyParts); }

    // The site process lives as long as the fixture, so the destructor can kill it even when an
    // assertion ends a test early.
    QProcess site_;
    QString siteAddress_;
};

// Three entries loop: waiting for four switches is what proves the wrap from C back to A.
TEST_F(StationTest, TracksFollowInOrderAndWrapAround) {
    track(u"A"_s, 440);
    track(u"B"_s, 660);
    track(u"C"_s, 880);
    station.SwitchTrack(0);
    ASSERT_TRUE(waitFor([this] { return switches().size() >= 4; }));
    // Cutting OnEndPlay before Stop keeps the stop from counting as a track end and airing another
    // entry.
    QObject::disconnect(&player, &TBassSimple::OnEndPlay, nullptr, nullptr);
    player.Stop();
    EXPECT_EQ(switches().mid(0, 4), (QStringList{u"A"_s, u"B"_s, u"C"_s, u"A"_s}));
    // B aired once, between A and C; A aired at least twice (first and fourth), and more if
    // switches went on before the disconnect.
    EXPECT_EQ(rotations(u"B"_s), 1);
    EXPECT_GE(rotations(u"A"_s), 2);
}

TEST_F(StationTest, RemovePreviousModeRecordsWhatLeftTheAir) {
    // In this mode the entry that goes off air leaves the list and is written to
    // TranslationList.txt.
    options.setFlag(Opt::rbPlayModeRemovePrev, true);
    track(u"A"_s, 440);
    track(u"B"_s, 660);
    track(u"C"_s, 880);
    list.setCurrentIndex(0);
    station.SwitchTrack(0);
    // Right after the first switch no entry has left the air yet, so the history file must not
    // exist.
    EXPECT_FALSE(QFile::exists(path(u"TranslationList.txt"_s))) << "nothing has left the air yet";
    ASSERT_TRUE(waitFor([this] { return switches().size() >= 2; }));
    QObject::disconnect(&player, &TBassSimple::OnEndPlay, nullptr, nullptr);
    player.Stop();
    // History lines are separated by CRLF; after the wait exactly one entry (A) has left.
    const QStringList history = readUtf8(path(u"TranslationList.txt"_s)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    ASSERT_EQ(history.size(), 1);
    // Each line is a bracketed time, the row's ID and "Artist - Title". A is the first row
    // appended, hence ID 1.
    EXPECT_TRUE(QRegularExpression(u"^\\[.+\\] <ID: 1> Artist A - A$"_s).match(history[0]).hasMatch())
        << history[0].toStdString();
    // With A removed, B moves to index 0 and is now the current entry, and C follows it.
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.at(0).title, u"B"_s);
    EXPECT_EQ(list.at(1).title, u"C"_s);
    EXPECT_EQ(list.currentIndex(), 0);
}

TEST_F(StationTest, OnAirAnUnplayableTrackIsSkippedWithoutAMessageBox) {
    track(u"A"_s, 440);
    // The missing file sits between two playable tones, so the test can see that it is stepped
    // over.
    list.append({{path(u"missing.mp3"_s), u"X"_s, u"Gone"_s, u"0:01"_s, u"1"_s}});
    track(u"C"_s, 880);
    list.setCurrentIndex(1);
    // Port 0 makes the listener server fail to listen; the test depends on the station playing on
    // without it.
    options.setInteger(Opt::ePort, 0);  // the server fails to listen; the station plays on
    station.StartStation();
    // Prompts raised by the failed start are cleared, so the check below sees only what the skip
    // itself shows.
    prompt.shown.clear();
    // Playback starts at index 1 (the missing file), so C being the first switch shows the entry
    // was skipped rather than aired.
    ASSERT_TRUE(waitFor([this] { return switches().contains(u"C"_s); }));
    EXPECT_EQ(switches().first(), u"C"_s);
    // The skip is written to Errors.txt as "file not found" instead of being shown in a box.
    EXPECT_TRUE(readUtf8(path(u"Errors.txt"_s)).contains(u"Файл не найден"_s));
    EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.shown.join(u'|').toStdString();
    // Queues a yes for the question StopStation asks before it stops the air.
    prompt.yesNoAnswers = {true};
    station.StopStation();
}

// Off air the operator picked the entry: the failure is shown in Russian with the file it concerns, and a track
// that never played is neither logged as a change, reported nor counted.
TEST_F(StationTest, OffAirATrackThatCannotPlayIsShownByNameAndNotCounted) {
    track(u"A"_s, 440);
    // A.mp3 is overwritten with 4096 bytes of 0x01 that no decoder takes, so creating a stream
    // from it fails with BASS_ERROR_FILEFORM.
    QFile broken(path(u"A.mp3"_s));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write(QByteArray(4096, '\x01'));
    broken.close();
    writeBytes(path(u"notes.txt"_s), "text");
    list.append({{path(u"missing.mp3"_s), u"X"_s, u"Gone"_s, u"0:01"_s, u"1"_s},
                 {path(u"notes.txt"_s), u"X"_s, u"Notes"_s, u"0:01"_s, u"1"_s}});
    // Each expected prompt is "title|text", matching list order: the broken MP3 by its BASS error
    // and code, the missing file, then a text file of unknown format, each followed by its path
    // after a CRLF.
    const QString shown[] = {
        u"Ошибка загрузки|Не удалось создать поток\r\n"_s + path(u"A.mp3"_s) +
            u"\r\nФормат файла не поддерживается, код BASS_ERROR_FILEFORM (41)"_s,
        u"Ошибка|Файл не найден\r\n"_s + path(u"missing.mp3"_s),
        u"Ошибка|Неизвестный формат файла\r\n"_s + path(u"notes.txt"_s),
    };
    // Each pick is checked alone: the prompts are cleared first, and every SwitchTrack must show
    // exactly one message.
    for (int i = 0; i < list.count(); ++i) {
        prompt.shown.clear();
        station.SwitchTrack(i);
        EXPECT_EQ(prompt.shown, QStringList{shown[i]});
    }
    // None of the three failed picks is recorded as a switch, and A's rotation count stays at
    // zero.
    EXPECT_TRUE(switches().isEmpty());
    EXPECT_EQ(rotations(u"A"_s), 0);
}

TEST_F(StationTest, StartNeedsEntriesAndAnAddress) {
    // With an empty on-air list the start is refused with the "air is empty" message.
    station.StartStation();
    EXPECT_EQ(prompt.shown, QStringList{u"Marvolin|Эфир не заполнен! Добавьте аудиозаписи."_s});
    track(u"A"_s, 440);
    // Clearing the address choices makes the next start fail at the address check instead, even
    // though the list now holds an entry.
    options.setItems(Opt::cbMyIPAdress, {});
    prompt.shown.clear();
    station.StartStation();
    EXPECT_EQ(prompt.shown, QStringList{u"Marvolin|Укажите в настройках какой IP адрес компьютера использовать."_s});
}

TEST_F(StationTest, TheSiteHearsOfTracksAndTheStop) {
    startSite();
    track(u"AC DC"_s, 440);
    // The title holds '&' and '?', which must reach the site percent-encoded as %26 and %3F.
    list.setArtistAndTitle(0, u"AC DC"_s, u"Rock & Roll?"_s);
    QObject::disconnect(&player, &TBassSimple::OnEndPlay, nullptr, nullptr);
    station.SwitchTrack(0);
    player.Stop();
    options.setFlag(Opt::chNotifyStopStation, false);
    station.StopStation();
    // Three requests are expected: the track's report, the stop's [OFF] report and the stop's
    // listener count.
    ASSERT_TRUE(waitFor([this] { return siteRequests().size() >= 3; }));
    // While the track's report is out, the stopping server's count (no listeners plus the extra 1) and the stop's
    // own two wait; only the latest of each kind goes, the track first.
    EXPECT_EQ(siteRequests(), (QStringList{u"/radio/fileinfo.php?artist=AC%20DC&title=Rock%20%26%20Roll%3F"_s,
                                           u"/radio/fileinfo.php?artist=Radio&title=%5BOFF%5D"_s,
                                           u"/radio/status.php?listencount=0"_s}));
    // The stopped stream has no address: copying it says so rather than copying a dead link.
    EXPECT_TRUE(vars.StationURL.isEmpty());
    // Records every text the controller asks to put on the clipboard.
    QStringList copied;
    QObject::connect(&station, &StationController::clipboardText, &station,
                     [&copied](const QString& text) { copied << text; });
    prompt.shown.clear();
    // With StationURL empty, copyRadioUrl must emit nothing and show the "radio not started"
    // message instead.
    station.copyRadioUrl();
    EXPECT_TRUE(copied.isEmpty());
    EXPECT_EQ(prompt.shown, QStringList{u"Marvolin|Радио не запущено."_s});
}

// stationUrl builds the address listeners use from the listening address, the port and the
// machine's own addresses.
TEST(StationUrl, NamesAnAddressListenersCanUse) {
    const QStringList machine{u"0.0.0.0"_s, u"192.168.1.5"_s, u"10.0.0.2"_s};
    const struct {
        const char* listening;
        QStringList machine;
        const char* url;
    } cases[] = {
        {"127.0.0.1", machine, "http://127.0.0.1:8000"},
        {" 192.168.1.5 ", machine, "http://192.168.1.5:8000"},  // typed with blanks
        {"0.0.0.0", machine, "http://192.168.1.5:8000"},        // every address: the first real one
        {"0.0.0.0", {u"0.0.0.0"_s}, "http://127.0.0.1:8000"},
        {"::", {}, "http://127.0.0.1:8000"},
        {"fe80::1", machine, "http://[fe80::1]:8000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stationUrl(QString::fromLatin1(c.listening), 8000, c.machine), QLatin1String(c.url)) << c.listening;
}

// Old rows and foreign playlists can lack names; the station never shows or announces dashes for them.
TEST(AirNames, AnEntryWithoutATitleTakesItsFileName) {
    const struct {
        const char* artist;
        const char* title;
        const char* file;
        const char* text;
    } cases[] = {
        {"Кино", "Звезда", "/music/x.mp3", "Кино - Звезда"},
        {"-", "-", "/music/Алиса - Трасса Е-95.mp3", "Алиса - Трасса Е-95"},
        {"", "", "/music/Трек 01.mp3", "Трек 01"},
        {"ДДТ", "", "/music/ddt - Осень.mp3", "ДДТ - Осень"},
        {"-", "Осень", "/music/x.mp3", "Осень"},
        {"", "", "/music/Jay-Z — Song.v2.mp3", "Jay-Z - Song.v2"},
    };
    // The expected texts show "-" treated like an empty field. An entry without a title takes the
    // file's base name, and "ДДТ" plus "ddt - Осень.mp3" keeps the row's artist with the name's
    // title part. An em dash becomes " - ", and only the .mp3 suffix is dropped, so "Song.v2"
    // stays whole.
    for (const auto& c : cases) {
        const PlaylistEntry entry{QString::fromUtf8(c.file), QString::fromUtf8(c.artist), QString::fromUtf8(c.title),
                                  u"0:01"_s, u"1"_s};
        EXPECT_EQ(airNames(entry).text(), QString::fromUtf8(c.text)) << c.file;
    }
}

TEST(NowPlaying, PositionTextsAndPictures) {
    const struct {
        int mode;
        const char* text;
    } cases[] = {{0, "01:05/03:10"}, {1, "01:05"}, {2, "- 2:05"}, {3, "03:10"}, {4, "01:05/03:10"}};
    // With 65 s played of 190 s: elapsed/length is 01:05/03:10, elapsed alone is 01:05, remaining
    // is 125 s, shown as "- 2:05", and length alone is 03:10. Mode 4 gives the same text as mode
    // 0.
    for (const auto& c : cases)
        EXPECT_EQ(PositionText(c.mode, 65, 190), QLatin1String(c.text)) << c.mode;
    // Only listed bit rates and sample rates map to a picture; 127 kbps and 11 kHz fall outside
    // the lists and give -1.
    EXPECT_EQ(BitrateImageIndex(128), 7);
    EXPECT_EQ(BitrateImageIndex(320), 13);
    EXPECT_EQ(BitrateImageIndex(127), -1);
    EXPECT_EQ(SampleRateImageIndex(44), 3);
    EXPECT_EQ(SampleRateImageIndex(11), -1);
    // Values are percent-encoded as UTF-8, so the first 18 characters are the escaped bytes of the
    // first three letters.
    EXPECT_EQ(SiteReporter::encodeQueryValue(u"Кино & «Звезда»"_s).left(18), "%D0%9A%D0%B8%D0%BD");
}

}  // namespace

namespace {

TEST_F(StationTest, ListenersAreCountedLoggedAndReported) {
    startSite();
    // Five virtual listeners are added to the real count in every report, so one real listener
    // reports as 6 and two as 7.
    listeners.setVirtualCount(5);
    // The monitor works from the server's list; three listeners arrive, then one leaves.
    server.IPClients = {u"127.0.0.1:1001"_s};
    // Each serverUpdate compares the server's client list with the previous one; the first update
    // sees one arrival.
    listeners.serverUpdate();
    server.IPClients << u"127.0.0.2:1002"_s << u"127.0.0.3:1003"_s;
    // Two listeners arrive in one update, but only the first one is logged, since the monitor
    // writes one event per update.
    listeners.serverUpdate();
    // Removing the first client leaves two listeners; the peak of three stays in
    // vars.PeakListeners.
    server.IPClients.removeFirst();
    listeners.serverUpdate();
    EXPECT_EQ(vars.PeakListeners, 3);
    EXPECT_EQ(listeners.listeners().size(), 2);
    const QString logText = readUtf8(path(u"Log.txt"_s));
    EXPECT_EQ(logText.count(u"Подключение нового слушателя 127.0.0.1:1001"_s), 1);
    EXPECT_EQ(logText.count(u"Подключение нового слушателя 127.0.0.2:1002"_s), 1) << "one event per update";
    EXPECT_EQ(logText.count(u"Подключение нового слушателя 127.0.0.3:1003"_s), 0);
    EXPECT_EQ(logText.count(u"Отключение слушателя 127.0.0.1:1001"_s), 1);
    // The first count goes at once; those that follow within its second merge into the latest.
    ASSERT_TRUE(waitFor([this] { return siteRequests().size() >= 2; }));
    // The first count (1+5) goes at once; 3+5 and then 2+5 arrive within the same second, so only
    // the latest, 7, follows.
    EXPECT_EQ(siteRequests(),
              (QStringList{u"/radio/status.php?listencount=6"_s, u"/radio/status.php?listencount=7"_s}));
}

TEST_F(StationTest, ChurnFromOneAddressMergesInTheLogAndInTheCountReports) {
    startSite();
    // Without virtual listeners, the count reported at the end equals the real one, which is 1.
    listeners.setVirtualCount(0);
    // Two hundred updates from one address with a new port each time: the log keeps one connect
    // and one disconnect line for that address.
    for (int i = 0; i < 100; ++i) {
        server.IPClients = {u"192.0.2.7:"_s + QString::number(2000 + i)};
        listeners.serverUpdate();
        server.IPClients.clear();
        listeners.serverUpdate();
    }
    // A new address afterwards is still logged, so the merging applies per address and does not
    // silence the log.
    server.IPClients = {u"192.0.2.8:3000"_s};
    listeners.serverUpdate();
    const QString logText = readUtf8(path(u"Log.txt"_s));
    EXPECT_EQ(logText.count(u"Подключение нового слушателя 192.0.2.7:"_s), 1);
    EXPECT_EQ(logText.count(u"Отключение слушателя 192.0.2.7:"_s), 1);
    EXPECT_EQ(logText.count(u"Подключение нового слушателя 192.0.2.8:3000"_s), 1);
    ASSERT_TRUE(waitFor([this] { return siteRequests().endsWith(u"/radio/status.php?listencount=1"_s); }));
    // 201 updates yield at most three reports because reports are paced to at most one a second,
    // and the last one must carry the final count.
    EXPECT_LE(siteRequests().size(), 3) << "201 updates, a report a second at most";
}

TEST_F(StationTest, ListenersWhoCameAndWentBetweenTwoUpdatesAreEachLoggedAndCountTowardsThePeak) {
    // A real server on a free port, so that actual TCP connections pass through it.
    TBassSimpleServer::Settings settings;
    settings.Port = freePort();
    ASSERT_TRUE(server.Start(settings, &player).ok());
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < 5; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(u"127.0.0.1"_s, static_cast<quint16>(settings.Port));
        ASSERT_TRUE(sockets.back()->waitForConnected(5000));
        // Each socket sends a bare HTTP GET so the server takes it as a listener.
        sockets.back()->write("GET / HTTP/1.0\r\n\r\n");
        ASSERT_TRUE(sockets.back()->waitForBytesWritten(5000));
    }
    // All five come and go before the GUI thread hears of any of them.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (auto& socket : sockets)
        socket->abort();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto logText = [this] { return readUtf8(path(u"Log.txt"_s)); };
    // Waiting for the disconnect line lets the queued updates run before the counts are checked.
    ASSERT_TRUE(waitFor([&] { return logText().contains(u"Отключение слушателя 127.0.0.1:"_s); }));
    // All five were connected at once, so the peak is 5 even though the monitor never saw them in
    // a single update.
    EXPECT_EQ(vars.PeakListeners, 5);
    EXPECT_TRUE(listeners.listeners().isEmpty());
    EXPECT_EQ(logText().count(u"Подключение нового слушателя 127.0.0.1:"_s), 1) << "the repeats merge";
    EXPECT_EQ(logText().count(u"Отключение слушателя 127.0.0.1:"_s), 1);
    server.Stop();
}

TEST_F(StationTest, TheTimeOnAirFollowsTheClockWhateverTheTicks) {
    auto now = std::chrono::steady_clock::now();
    // The injected clock lets the test jump time forward without real waiting; BroadcastStatus
    // reads it on each tick.
    BroadcastStatus broadcast(vars, player, server, [&now] { return now; });
    TBassSimpleServer::Settings settings;
    settings.Port = freePort();
    ASSERT_TRUE(server.Start(settings, &player).ok());
    // A busy thread: no tick for more than two seconds, then one.
    now += std::chrono::milliseconds(2200);
    // One tick after 2.2 s of clock time counts the two whole seconds, not one tick's worth.
    broadcast.tick();
    EXPECT_EQ(vars.BroadcastSeconds, 2);
    server.Stop();
    now += std::chrono::milliseconds(1200);
    // With the server stopped, 1.2 s of clock time adds nothing to the time on air.
    broadcast.tick();
    EXPECT_EQ(vars.BroadcastSeconds, 2) << "still while off air";
    ASSERT_TRUE(server.Start(settings, &player).ok());
    now += std::chrono::milliseconds(1100);
    // After the restart, 1.1 s brings the count to 3, so counting resumes rather than starting
    // again from zero.
    broadcast.tick();
    EXPECT_EQ(vars.BroadcastSeconds, 3) << "and goes on from there";
    server.Stop();
}

// Out of the box the station reports to no site and asks no server for updates: the integration options are on,
// but no host is set, so nothing goes anywhere.
TEST(SiteReporterDefaults, NothingIsSentUntilAHostIsSet) {
    // A freshly built Options holds the out-of-the-box values the test checks.
    Options options;
    EXPECT_TRUE(options.text(Opt::eIntegrationHost).isEmpty());
    EXPECT_TRUE(options.text(Opt::UpdateURL).isEmpty());
    SiteReporter site{options};
    QSignalSpy finished(&site, &SiteReporter::requestFinished);
    site.SendTrackInfo(u"A"_s, u"B"_s);
    site.SendListenerCount(3);
    // No requestFinished within 300 ms shows that neither report was even started.
    EXPECT_FALSE(finished.wait(300));
}

// A site whose answers never end, come a byte at a time, redirect in a circle, never end their header (one line
// or line after line), send it a byte at a time or never come: each request ends, what came stays small, and the
// report made meanwhile still arrives.
TEST_F(StationTest, ASiteThatMisbehavesCostsLittleAndLaterReportsArrive) {
    startSite();
    // Shorter time limits keep each misbehaving request short enough for the test's waits.
    site.setTimeLimits(std::chrono::seconds(10), std::chrono::seconds(2));
    int finished = 0;
    QObject::connect(&site, &SiteReporter::requestFinished, &site, [&finished] { ++finished; });
    // Each path name asks the site for one kind of misbehaviour, named as in the comment above.
    const QString kinds[] = {u"endless"_s,         u"trickle"_s,        u"loop"_s,  u"endless-line"_s,
                             u"endless-headers"_s, u"trickle-header"_s, u"silent"_s};
    for (int i = 0; i < static_cast<int>(std::size(kinds)); ++i) {
        // The host is pointed at the misbehaving path for one report, then set back to /radio/ for
        // a second report made meanwhile.
        options.setText(Opt::eIntegrationHost, siteAddress_ + kinds[i] + u'/');
        site.SendTrackInfo(u"A"_s, u"B"_s);
        options.setText(Opt::eIntegrationHost, siteAddress_ + u"radio/"_s);
        site.SendTrackInfo(u"after"_s, kinds[i]);
        // The second report's title is the kind's name, so each round can find its own request in
        // site.log.
        const QString after = u"/radio/fileinfo.php?artist=after&title="_s + kinds[i];
        ASSERT_TRUE(waitFor([&] { return siteRequests().contains(after); }, 30000)) << kinds[i].toStdString();
        // Both requests of each round must end: after round i, 2*(i+1) requests have finished.
        EXPECT_TRUE(waitFor([&] { return finished == 2 * (i + 1); })) << kinds[i].toStdString();
    }
    // The circular redirect is followed at most kMostRedirects times after the first request.
    EXPECT_LE(siteRequests().count(u"/loop/fileinfo.php?artist=A&title=B"_s), 1 + SiteReporter::kMostRedirects);
    // site.log.sent gets a line per answer the site sent; the second field of each line is a byte
    // count and must stay under 32 MiB (32 << 20).
    ASSERT_TRUE(waitFor([this] { return readUtf8(path(u"site.log.sent"_s)).count(u'\n') >= 5; }));
    for (const QString& line : readUtf8(path(u"site.log.sent"_s)).split(u'\n', Qt::SkipEmptyParts))
        EXPECT_LT(line.section(u' ', 1).toLongLong(), 32 << 20) << line.toStdString();
}

}  // namespace

namespace {

TEST_F(StationTest, MediaKeysDriveTheStationOverMpris) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    // The service and the client use separate named connections to the same private bus, so calls
    // really go over D-Bus.
    MprisService mpris(station, player, list, QDBusConnection::connectToBus(bus.address, u"service"_s));
    ASSERT_TRUE(mpris.registered());
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, u"client"_s);
    // Sends one Player method call, waits up to five seconds for its reply, then runs posted
    // events, because the station acts on the command only after the call has returned.
    auto call = [&](const QString& method) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(u"org.mpris.MediaPlayer2.marvolin"_s, u"/org/mpris/MediaPlayer2"_s,
                                           u"org.mpris.MediaPlayer2.Player"_s, method);
        QDBusPendingCall pending = client.asyncCall(message);
        waitFor([&] { return pending.isFinished(); }, 5000);
        QCoreApplication::sendPostedEvents();  // the command runs after its call has returned
    };
    // Reads PlaybackStatus through org.freedesktop.DBus.Properties.Get; the value comes back
    // wrapped in a QDBusVariant and is unwrapped into a string.
    auto status = [&] {
        QDBusMessage message =
            QDBusMessage::createMethodCall(u"org.mpris.MediaPlayer2.marvolin"_s, u"/org/mpris/MediaPlayer2"_s,
                                           u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
        message << u"org.mpris.MediaPlayer2.Player"_s << u"PlaybackStatus"_s;
        QDBusPendingCall pending = client.asyncCall(message);
        waitFor([&] { return pending.isFinished(); }, 5000);
        return pending.reply().arguments().value(0).value<QDBusVariant>().variant().toString();
    };

    // Long enough not to end on the fast clock while the test talks to the station.
    track(u"A"_s, 440, 300);
    track(u"B"_s, 660, 300);
    EXPECT_EQ(status(), u"Stopped"_s);
    // Port 0 leaves the server without a listening socket, which this test does not need.
    options.setInteger(Opt::ePort, 0);  // no listening needed here
    call(u"Play"_s);
    EXPECT_EQ(status(), u"Playing"_s);
    // The metadata follows the entry on air: A after Play, B after Next.
    EXPECT_EQ(mpris.metadata().value(u"xesam:title"_s).toString(), u"A"_s);
    call(u"Pause"_s);
    EXPECT_EQ(status(), u"Paused"_s);
    // Play after Pause resumes A, so Next then moves on to B.
    call(u"Play"_s);
    call(u"Next"_s);
    EXPECT_EQ(mpris.metadata().value(u"xesam:title"_s).toString(), u"B"_s);
    // With the stop notice off, Stop ends the air without a question to answer.
    options.setFlag(Opt::chNotifyStopStation, false);
    call(u"Stop"_s);
    EXPECT_EQ(status(), u"Stopped"_s);
    QObject::disconnect(&player, &TBassSimple::OnEndPlay, nullptr, nullptr);
}

}  // namespace

namespace {

TEST_F(StationTest, ASiteThatNeverAnswersDelaysNothing) {
    // A listening socket that never answers.
    QProcess silent;
    // The socket listens but is never accepted or answered, so any request to it hangs until the
    // process is killed.
    silent.start(u"python3"_s, {u"-c"_s,
                                u"import socket,time\n"
                                "s=socket.socket(); s.bind(('127.0.0.1',0)); s.listen(16)\n"
                                "print(s.getsockname()[1], flush=True); time.sleep(30)"_s});
    ASSERT_TRUE(silent.waitForReadyRead(10000));
    // The integration host is the silent socket, so every track change sends a report that never
    // gets an answer.
    options.setText(Opt::eIntegrationHost,
                    u"http://127.0.0.1:"_s + QString::fromLatin1(silent.readLine()).trimmed() + u"/"_s);
    options.setFlag(Opt::chUseIntegration, true);
    track(u"A"_s, 440);
    track(u"B"_s, 660);
    QObject::disconnect(&player, &TBassSimple::OnEndPlay, nullptr, nullptr);
    int answered = 0;
    QObject::connect(&site, &SiteReporter::requestFinished, &site, [&answered] { ++answered; });
    // Four switches alternate between the two entries; each must complete on the spot even though
    // its report is still pending.
    for (int i = 0; i < 4; ++i)
        station.SwitchTrack(i % 2);
    EXPECT_EQ(switches().size(), 4);
    EXPECT_EQ(answered, 0) << "every switch went on while the site had not answered";
    player.Stop();
    // Killing the silent process ends the hanging connections before the fixture is torn down.
    silent.kill();
    silent.waitForFinished(5000);
}

}  // namespace

namespace {

// Web addresses on the on-air list that never answer, never end their header, or send endless bytes that are no
// sound: the GUI thread goes on meanwhile, memory stays bounded, each is skipped with its reason, and the file
// after them goes on air.
TEST_F(StationTest, WebEntriesThatNeverPlayAreSkippedWithoutHoldingTheStation) {
    startSite();
    // Integration, the site count and the stop notice are off, so the site sees only the player's
    // requests for the web entries.
    options.setFlag(Opt::chUseIntegration, false);
    options.setFlag(Opt::chShowListenCountOnSite, false);
    options.setFlag(Opt::chNotifyStopStation, false);
    options.setInteger(Opt::ePort, 0);  // no listening needed here
    const std::chrono::seconds limit(2);
    // Each web entry gets two seconds to deliver playable sound; the gap check below uses the same
    // limit.
    engine.setUrlTimeLimit(limit);
    const QString kinds[] = {u"silent"_s, u"endless-line"_s, u"endless"_s};
    // The web entries come first, so the station has to skip all three before it reaches A.
    for (const QString& kind : kinds)
        list.append({{siteAddress_ + kind + u'/' + kind + u".mp3"_s, u"Web"_s, kind, u"0:00"_s, u"0"_s}});
    track(u"A"_s, 440, 300);  // long enough to stay on air while the test looks

    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    const int64_t before = heapBytes();
    int64_t most = before;
    QTimer ticker;
    // Every 20 ms tick records the longest gap between ticks and the largest heap size seen; a
    // long gap would mean the GUI thread was held.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
        most = std::max(most, heapBytes());
    });
    sinceTick.start();
    ticker.start(20);
    station.StartStation();
    // StartStation must return within a second although the first entry's server never answers.
    EXPECT_LT(sinceTick.elapsed(), 1000) << "the start did not wait for a server";
    ASSERT_TRUE(waitFor([this] { return switches().contains(u"A"_s); }, 30000));
    ticker.stop();
    EXPECT_EQ(player.filename(), path(u"A.mp3"_s));
    EXPECT_EQ(player.Status(), PlayerStatus::Playing);
    // Each failed web entry still counts as a switch, in list order, before A goes on air.
    EXPECT_EQ(switches(), (QStringList{kinds[0], kinds[1], kinds[2], u"A"_s}));
    const QString errors = readUtf8(path(u"Errors.txt"_s));
    // Each of the three failures is logged with its reason: a timeout and a file-format error both
    // appear.
    EXPECT_EQ(errors.count(u"Не удалось создать поток"_s), 3) << errors.toStdString();
    EXPECT_TRUE(errors.contains(u"BASS_ERROR_TIMEOUT"_s)) << errors.toStdString();
    EXPECT_TRUE(errors.contains(u"BASS_ERROR_FILEFORM"_s)) << errors.toStdString();
    EXPECT_LT(longestGap, std::chrono::milliseconds(limit).count()) << "the GUI thread never waited for a server";
    // Heap growth during the whole run stays under 64 MiB (64 << 20) although one server sends
    // endless bytes.
    EXPECT_LT(most - before, 64 << 20);
    QObject::disconnect(&player, &TBassSimple::OnEndPlay, nullptr, nullptr);
    station.StopStation();
}

// With every entry a web address that fails, the station stops advancing after one round instead of asking the
// servers for ever.
TEST_F(StationTest, AListOfFailingWebEntriesIsTriedOnce) {
    startSite();
    options.setFlag(Opt::chUseIntegration, false);
    options.setFlag(Opt::chShowListenCountOnSite, false);
    options.setFlag(Opt::chNotifyStopStation, false);
    options.setInteger(Opt::ePort, 0);
    engine.setUrlTimeLimit(std::chrono::seconds(2));
    // Both entries point at the endless path, so each fails on the two-second limit.
    for (const QString& name : {u"one"_s, u"two"_s})
        list.append({{siteAddress_ + u"endless/"_s + name + u".mp3"_s, u"Web"_s, name, u"0:00"_s, u"0"_s}});
    station.StartStation();
    const QString none = u"Ни одна запись эфира не воспроизводится"_s;
    ASSERT_TRUE(waitFor([&] { return readUtf8(path(u"Errors.txt"_s)).contains(none); }, 30000));
    // The half-second pause gives the station time to try again if it were going to.
    QTest::qWait(500);
    // Exactly one switch per entry, and one request each at the site, shows the round was not
    // repeated.
    EXPECT_EQ(switches(), (QStringList{u"one"_s, u"two"_s}));
    EXPECT_EQ(siteRequests().size(), 2);
    station.StopStation();
}

}  // namespace

namespace {

// The whole road of a track: library, on-air list, player at real-time pace, the real lame, the listener server
// and a real listener.
class LiveStationTest : public StationParts<true> {
protected:
    // With the stop notice off, StopStation stops without asking, so tests need not queue an
    // answer.
    LiveStationTest() { options.setFlag(Opt::chNotifyStopStation, false); }
};

TEST_F(LiveStationTest, AListenerHearsTheTracksInOrderOverOneConnection) {
    const double tones[] = {440, 880, 1320};
    for (double frequency : tones) {
        const QString file = path(QString::number(frequency) + u".mp3"_s);
        // Each tone lasts 1.5 s, so the 5.5 s that ffmpeg records span more than three tracks and
        // include a wrap back to the first.
        makeTone(file, {.seconds = 1.5, .frequency = frequency});
        TrackRecord row;
        row.File = file;
        row.Title = QString::number(frequency);
        table.appendRecord(row);
        list.append({{file, u"Tone"_s, row.Title, u"0:01"_s, u"1"_s}});
    }
    table.refresh();
    options.setInteger(Opt::ePort, freePort());

    station.StartStation();
    ASSERT_TRUE(server.Active());
    QProcess ffmpeg;
    const QString heard = path(u"heard.raw"_s);
    // ffmpeg records 5.5 s of the stream as raw mono 32-bit floats at 44100 Hz.
    ffmpeg.start(u"ffmpeg"_s, {u"-nostdin"_s, u"-v"_s, u"error"_s, u"-i"_s, vars.StationURL + u"/"_s, u"-t"_s, u"5.5"_s,
                               u"-f"_s, u"f32le"_s, u"-ac"_s, u"1"_s, u"-ar"_s, u"44100"_s, heard});
    QElapsedTimer timer;
    timer.start();
    // Events keep running while ffmpeg listens, or the station could not feed the stream; 30 s is
    // the upper bound.
    while (ffmpeg.state() != QProcess::NotRunning && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    station.StopStation();

    QFile file(heard);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto* samples = reinterpret_cast<const float*>(bytes.constData());
    const qsizetype count = bytes.size() / qsizetype(sizeof(float));
    // The tone of each tenth of a second, by its rising zero crossings; a tone counts once heard in three tenths
    // in a row, so a tenth that straddles two tracks is not taken for a third tone.
    QList<int> heardTones;
    int candidate = 0;
    int run = 0;
    // Windows of 4410 samples are one tenth of a second at 44100 Hz. Rising zero crossings times
    // ten give the frequency: 440 Hz gives about 44 crossings, or 440.
    for (qsizetype start = 0; start + 4410 <= count; start += 4410) {
        int crossings = 0;
        for (qsizetype i = start + 1; i < start + 4410; ++i)
            crossings += samples[i - 1] < 0 && samples[i] >= 0;
        int tone = 0;
        for (double t : tones)
            if (std::abs(crossings * 10 - t) < 60)
                tone = int(t);
        // run counts how many windows in a row gave the same tone; an unknown window starts the
        // count again.
        run = tone != 0 && tone == candidate ? run + 1 : 1;
        candidate = tone;
        // A tone is recorded on its third window in a row, unless it repeats the last tone
        // recorded.
        if (tone != 0 && run == 3 && (heardTones.isEmpty() || heardTones.last() != tone))
            heardTones << tone;
    }
    ASSERT_GE(heardTones.size(), 3) << "over one connection";
    for (qsizetype i = 1; i < heardTones.size(); ++i) {
        // Each tone must be followed by the next in list order, with 1320 wrapping back to 440.
        const int expected = heardTones[i - 1] == 440 ? 880 : heardTones[i - 1] == 880 ? 1320 : 440;
        EXPECT_EQ(heardTones[i], expected) << "the tracks follow in the list's order, wrapping to the first";
    }
    // The log holds at least three track changes and the start message.
    EXPECT_GE(readUtf8(path(u"Log.txt"_s)).count(u"Смена трека на "_s), 3);
    EXPECT_TRUE(readUtf8(path(u"Log.txt"_s)).contains(u"Радиостанция запущена"_s));
}

// With levelling on, tracks recorded 24 LU apart reach a real listener at one loudness, under the peak limit.
TEST_F(LiveStationTest, WithLevellingOnAListenerHearsEveryTrackAtTheTarget) {
    const struct {
        const char* name;
        const char* source;  // ffmpeg's generator
    } tracks[] = {
        {"loud tone", "sine=frequency=997:sample_rate=44100,volume=0.43"},
        {"middle noise", "anoisesrc=color=pink:amplitude=0.12:sample_rate=44100:seed=7"},
        {"quiet tone", "sine=frequency=440:sample_rate=44100,volume=0.027"},
    };
    for (const auto& t : tracks) {
        const QString file = path(QString::fromLatin1(t.name) + u".mp3"_s);
        QProcess ffmpeg;
        // ffmpeg's generators write 4 s of stereo at 192 kbps, so each file has a level known in
        // advance.
        ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, QString::fromLatin1(t.source),
                                   u"-t"_s, u"4"_s, u"-ac"_s, u"2"_s, u"-b:a"_s, u"192k"_s, file});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000));
        TrackRecord row;
        row.File = file;
        row.Title = QString::fromLatin1(t.name);
        table.appendRecord(row);
        list.append({{file, u"Levels"_s, row.Title, u"0:04"_s, u"1"_s}});
    }
    table.refresh();
    {
        // The analysis is scoped so that it is finished and destroyed before the test reads the
        // loudness figures it stored.
        LoudnessAnalysis analysis(path(u"DB.mdb"_s), 2);
        std::vector<LoudnessAnalysis::Job> jobs;
        // rowsToMeasure yields id and file pairs, which become the analysis jobs.
        for (const auto& [id, file] : table.rowsToMeasure(false))
            jobs.push_back({id, file});
        analysis.analyse(jobs);
        ASSERT_TRUE(waitFor([&] { return !analysis.isRunning(); }));
    }
    std::vector<double> recorded;
    for (const auto& t : tracks)
        recorded.push_back(*table.loudnessOf(path(QString::fromLatin1(t.name) + u".mp3"_s))->loudness);
    EXPECT_GT(*std::max_element(recorded.begin(), recorded.end()) - *std::min_element(recorded.begin(), recorded.end()),
              20)
        << "very different levels as recorded";

    options.setFlag(Opt::chNormalizeLoudness, true);
    constexpr double kTarget = -16;
    options.setInteger(Opt::eTargetLoudness, static_cast<int>(kTarget));
    options.setInteger(Opt::ePort, freePort());
    station.StartStation();
    ASSERT_TRUE(server.Active());
    QProcess ffmpeg;
    const QString heard = path(u"heard.raw"_s);
    // Twelve seconds of stereo floats give about three passes over the three four-second tracks.
    ffmpeg.start(u"ffmpeg"_s, {u"-nostdin"_s, u"-v"_s, u"error"_s, u"-i"_s, vars.StationURL + u"/"_s, u"-t"_s, u"12"_s,
                               u"-f"_s, u"f32le"_s, u"-ac"_s, u"2"_s, u"-ar"_s, u"44100"_s, heard});
    QElapsedTimer timer;
    timer.start();
    while (ffmpeg.state() != QProcess::NotRunning && timer.elapsed() < 40000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    station.StopStation();

    QFile file(heard);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto* samples = reinterpret_cast<const float*>(bytes.constData());
    // Each stereo frame is two floats; more than ten full seconds must have been heard.
    const int frames = static_cast<int>(bytes.size() / qsizetype(2 * sizeof(float)));
    ASSERT_GT(frames, 10 * 44100);
    // Loudness second by second; a second that holds a join may fall, the others are on target.
    int onTarget = 0;
    int seconds = 0;
    // Each full second is metered on its own. A second without a figure counts as -200, which
    // stays under the ceiling but not on target.
    for (int start = 0; start + 44100 <= frames; start += 44100, ++seconds) {
        LoudnessMeter meter;
        meter.consume(samples + ptrdiff_t{2} * start, 44100);
        const double loudness = meter.figures().loudness.value_or(-200);
        // No second may be louder than the target plus 1 LU, not even one holding a join.
        EXPECT_LT(loudness, kTarget + 1) << "second " << seconds;
        onTarget += std::abs(loudness - kTarget) <= 1;
    }
    // At least three quarters of the seconds must lie within 1 LU of -16.
    EXPECT_GE(onTarget, seconds * 3 / 4) << "of " << seconds << " seconds";
    float peak = 0;
    for (int i = 0; i < 2 * frames; ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    // The limit is -1 dBTP; the encoder may overshoot by a few tenths of a decibel.
    EXPECT_LT(20 * std::log10(peak), -1 + 0.5);
}

}  // namespace

namespace {

TEST_F(StationTest, ALongRunOfUnplayableEntriesIsSkippedWithOneMessage) {
    // A list on an unplugged drive: every entry fails, one after the other.
    std::vector<PlaylistEntry> gone;
    // Twenty thousand missing files make a run long enough that a message or refresh per entry
    // would show in the counts.
    gone.reserve(20000);
    for (int i = 0; i < 20000; ++i)
        gone.push_back({u"/unplugged/"_s + QString::number(i) + u".mp3"_s, u"X"_s, u"Gone"_s, u"0:01"_s, u"1"_s});
    list.append(gone);
    QStringList balloons;
    // alert carries the balloon texts; none of them may become a blocking prompt.
    QObject::connect(&station, &StationController::alert, &station,
                     [&balloons](const QString& text) { balloons << text; });
    int refreshes = 0;
    QObject::connect(&station, &StationController::ShowNowPlaying, &station, [&refreshes] { ++refreshes; });
    station.StartStation();
    EXPECT_TRUE(prompt.shown.isEmpty());
    ASSERT_EQ(balloons.size(), 2) << "the first failure and the end of the run";
    EXPECT_TRUE(balloons.last().contains(u"Ни одна запись эфира не воспроизводится"_s));
    // ShowNowPlaying is emitted twice in all: once for the skipped run and once for the start.
    EXPECT_EQ(refreshes, 2) << "once for the run, once for the start";
    EXPECT_NE(player.Status(), PlayerStatus::Playing);
    prompt.yesNoAnswers = {true};
    station.StopStation();
}

// The list on the unplugged drive, passed over every 20 minutes for more than an hour of the log's clock: each
// file's error reaches Errors.txt at most once an hour.
TEST_F(StationTest, AnHourOfPassesOverMissingFilesWritesEachFilesErrorOncePerHour) {
    const int files = 25000;
    std::vector<PlaylistEntry> gone;
    gone.reserve(files);
    for (int i = 0; i < files; ++i)
        gone.push_back({u"/unplugged/"_s + QString::number(i) + u".mp3"_s, u"X"_s, u"Gone"_s, u"0:01"_s, u"1"_s});
    list.append(gone);
    // Five passes at 0, 20, 40, 60 and 80 minutes; clockAhead moves the log's clock twenty minutes
    // after each one.
    for (int minute = 0; minute <= 80; minute += 20) {
        station.StartStation();
        clockAhead += std::chrono::minutes(20);
    }
    QStringList errors = readUtf8(path(u"Errors.txt"_s)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    // Only the passes at 0 and 60 minutes write, so there are more lines than files but at most
    // two per file plus ten others.
    EXPECT_GT(errors.size(), files) << "the passes at 0 and 60 minutes";
    EXPECT_LE(errors.size(), 2 * files + 10);
    // One file's path appears exactly twice, once for each hour.
    EXPECT_EQ(errors.filter(u"/unplugged/7.mp3"_s).size(), 2)
        << errors.filter(u"/unplugged/7.mp3"_s).join(u'|').toStdString();
    prompt.yesNoAnswers = {true};
    station.StopStation();
}

// As root the file is made immutable, as mode bits do not bind root.
class ReadOnlyFile {
public:
    // The file is made read-only on construction and writable again on destruction; copies are
    // deleted so that only one object restores each path.
    explicit ReadOnlyFile(QString path) : m_path(std::move(path)) { set(true); }
    ~ReadOnlyFile() { set(false); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Under effective uid 0, mode bits do not stop writes, so the immutable attribute is set or
    // cleared through chattr; otherwise only the owner's write permission is toggled.
    void set(bool readOnly) {
        if (geteuid() == 0)
            QProcess::execute(u"chattr"_s, {readOnly ? u"+i"_s : u"-i"_s, m_path});
        else
            QFile::setPermissions(m_path, readOnly ? QFile::ReadOwner : QFile::ReadOwner | QFile::WriteOwner);
    }

private:
    QString m_path;
};

// In either journal mode, the one the program sets and the one a delivered file may still have.
TEST_F(StationTest, ARotationTheReadOnlyLibraryCannotTakeIsToldOnceAndWrittenLater) {
    track(u"A"_s, 440);
    track(u"B"_s, 660);
    QStringList balloons;
    QObject::connect(&station, &StationController::alert, &station,
                     [&balloons](const QString& text) { balloons << text; });
    QObject::disconnect(&player, &TBassSimple::OnEndPlay, nullptr, nullptr);
    int round = 0;
    for (const char* mode : {"WAL", "DELETE"}) {
        SCOPED_TRACE(mode);
        ++round;
        // The library is closed so the sqlite3 tool can change the journal mode; a zero exit
        // status means the change took.
        table.CloseLibrary();
        ASSERT_EQ(QProcess::execute(u"sqlite3"_s, {path(u"DB.mdb"_s), u"PRAGMA journal_mode="_s + QLatin1String(mode)}),
                  0);
        ReadOnlyFile readOnly(path(u"DB.mdb"_s));
        // The library opens even though its file cannot be written, so rotation writes fail later
        // at the switches.
        table.OpenLibrary();
        ASSERT_TRUE(table.isOpen());

        station.SwitchTrack(0);
        station.SwitchTrack(1);
        station.SwitchTrack(0);
        // Three switches leave three rotations held in memory, yet only one balloon and one error
        // line for the round.
        EXPECT_EQ(table.heldRotations(), 3);
        ASSERT_EQ(balloons.size(), round) << "once for the three";
        EXPECT_TRUE(balloons.last().contains(u"только для чтения"_s)) << balloons.last().toStdString();
        EXPECT_EQ(readUtf8(path(u"Errors.txt"_s)).count(u"Не удалось записать счётчик ротаций"_s), round);

        // Writable again: a reopening takes the held counts along.
        readOnly.set(false);
        // Reopening a writable library writes the held counts: after round r, A has 2r and B has
        // r.
        table.OpenLibrary();
        EXPECT_EQ(table.heldRotations(), 0);
        EXPECT_EQ(rotations(u"A"_s), 2 * round);
        EXPECT_EQ(rotations(u"B"_s), round);
        // Moving the clock an hour ahead lets the second round log its error again; within the
        // hour it would be held back.
        clockAhead += std::chrono::hours(1);  // the same error within the hour would be held back
    }
    player.Stop();
}

TEST_F(StationTest, StartingWhilePausedResumesTheSameAiring) {
    // A five-second tone stays on air through the pause and the resume.
    track(u"A"_s, 440, 5);
    track(u"B"_s, 660);
    list.setCurrentIndex(0);
    station.StartStation();
    ASSERT_EQ(player.Status(), PlayerStatus::Playing);
    station.PauseStation();
    ASSERT_EQ(player.Status(), PlayerStatus::Paused);
    // StartStation while paused resumes the same airing: no new switch and no second rotation for
    // A.
    station.StartStation();
    EXPECT_EQ(player.Status(), PlayerStatus::Playing);
    EXPECT_EQ(list.currentIndex(), 0);
    EXPECT_EQ(switches(), QStringList{u"A"_s}) << "one track change in all";
    EXPECT_EQ(rotations(u"A"_s), 1);
    prompt.yesNoAnswers = {true};
    station.StopStation();
}

TEST_F(StationTest, ATrackChangeLeavesTheLibrarysCurrentRowAlone) {
    track(u"A"_s, 440, 5);
    track(u"B"_s, 660, 5);
    // The table's current row is set to B by hand, so the check below can see whether the switch
    // to A moved it.
    table.LocateTrack(path(u"B.mp3"_s));
    const int chosen = table.currentRow();
    station.SwitchTrack(0);
    // A's rotation is counted even though the current row stays on B.
    EXPECT_EQ(table.currentRow(), chosen);
    EXPECT_EQ(rotations(u"A"_s), 1);
    QObject::disconnect(&player, &TBassSimple::OnEndPlay, nullptr, nullptr);
    player.Stop();
}

}  // namespace

namespace {

TEST_F(StationTest, AMessageRaisedByAMediaKeyNeverHoldsItsCaller) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    MprisService mpris(station, player, list, QDBusConnection::connectToBus(bus.address, u"service-message"_s));
    ASSERT_TRUE(mpris.registered());
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, u"client-message"_s);
    track(u"A"_s, 440, 300);
    // The only encoder choice is a program that does not exist, so starting the stream fails with
    // a message.
    options.setItems(Opt::cbBitrate, {u"no-such-encoder-here -r -"_s});
    options.setInteger(Opt::cbBitrate, 0);
    QDBusPendingCall pending = client.asyncCall(
        QDBusMessage::createMethodCall(u"org.mpris.MediaPlayer2.marvolin"_s, u"/org/mpris/MediaPlayer2"_s,
                                       u"org.mpris.MediaPlayer2.Player"_s, u"Play"_s));
    bool answeredWhileShown = false;
    // whileShown runs while the message is up. It waits up to three seconds for the D-Bus reply,
    // so a true result shows the call had already been answered while the message was shown.
    prompt.whileShown = [&] { answeredWhileShown = waitFor([&] { return pending.isFinished(); }, 3000); };
    ASSERT_TRUE(waitFor([&] { return !prompt.shown.isEmpty(); }));
    EXPECT_TRUE(prompt.shown.first().contains(u"Не удалось запустить кодировщик\r\nno-such-encoder-here -r -"_s));
    EXPECT_TRUE(answeredWhileShown) << "the call returned before the message";
    // The failed start logs no start line and writes "stream not started" to Errors.txt.
    EXPECT_FALSE(readUtf8(path(u"Log.txt"_s)).contains(u"Радиостанция запущена"_s));
    EXPECT_TRUE(readUtf8(path(u"Errors.txt"_s)).contains(u"Радиопоток не запущен"_s));
    prompt.whileShown = nullptr;
    QObject::disconnect(&player, &TBassSimple::OnEndPlay, nullptr, nullptr);
    player.Stop();
}

// A real listener reads a title for every file: the tags the import found (ID3v1 alone in old collections), or
// the file's name where the tags give no title; an old row of placeholders goes on air by its name too.
TEST_F(LiveStationTest, ListenersReadATitleForEveryFile) {
    enum class Tags { None, Id3v1, ArtistOnly };
    const struct {
        QString name;
        Tags tags;
        QString artist;
        QString title;
        QString album;
        int year;
        QString onAir;
    } cases[] = {
        {u"Кино - Группа крови.mp3"_s, Tags::None, u"Кино"_s, u"Группа крови"_s, {}, 0, u"Кино - Группа крови"_s},
        {u"Без разделителя.mp3"_s, Tags::None, {}, u"Без разделителя"_s, {}, 0, u"Без разделителя"_s},
        {u"track 3.mp3"_s, Tags::Id3v1, u"ДДТ"_s, u"Осень"_s, u"Осень"_s, 1992, u"ДДТ - Осень"_s},
        {u"Неизвестно - Штиль.mp3"_s, Tags::ArtistOnly, u"Ария"_s, u"Штиль"_s, {}, 0, u"Ария - Штиль"_s},
    };
    const QString tone = path(u"tone.mp3"_s);
    makeTone(tone, {.seconds = 30});
    // The import cleans tag text with a fresh TagTextCleaner for each use and adds rows to the
    // shared table.
    LibraryImport import{table, [] { return TagTextCleaner(); }};
    for (const auto& c : cases) {
        const QString file = path(c.name);
        ASSERT_TRUE(QFile::copy(tone, file));
        // Copies keep the source's mode bits, so the file is made writable before tags are added.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        // The ID3v1 fields are written in CP1251, so the import must read old single-byte tags;
        // the ArtistOnly case writes an ID3v2.3 tag with only an artist frame.
        if (c.tags == Tags::Id3v1)
            appendId3v1(file, Id3v1Fields{.title = cp1251(u"Осень"_s),
                                          .artist = cp1251(u"ДДТ"_s),
                                          .album = cp1251(u"Осень"_s),
                                          .year = "1992",
                                          .comment = {}});
        if (c.tags == Tags::ArtistOnly)
            writeId3v2(file, 3, [](TagLib::ID3v2::Tag* t) { setFrame(t, "TPE1", {u"Ария"_s}); });
        // The expected rows show artist and title taken from tags where present and otherwise
        // split from the file name at " - ". A name without the separator gives the title alone.
        ASSERT_EQ(import.AddFileToLibrary(file), LibraryImport::Outcome::Added) << c.name.toStdString();
        const auto row = table.record(table.LookupTrackID(file).value_or(0));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->Artist, c.artist) << c.name.toStdString();
        EXPECT_EQ(row->Title, c.title) << c.name.toStdString();
        EXPECT_EQ(row->Album, c.album) << c.name.toStdString();
        EXPECT_EQ(row->Year, c.year) << c.name.toStdString();
        list.append({entryFromRecord(*row)});
    }
    const QString old = path(u"Алиса - Трасса Е-95.mp3"_s);
    ASSERT_TRUE(QFile::copy(tone, old));
    // An old row whose artist and title are "-" placeholders must go on air by its file name.
    list.append({{old, u"-"_s, u"-"_s, u"0:30"_s, u"30"_s}});
    options.setInteger(Opt::ePort, freePort());
    StreamStatusFeed feed(list, player, server, vars);
    station.StartStation();
    ASSERT_TRUE(server.Active());

    // The title of the first metadata block a new listener gets.
    auto icyTitle = [this]() -> QString {
        QProcess curl;
        curl.start(u"curl"_s, {u"-s"_s, u"-i"_s, u"--max-time"_s, u"10"_s, u"-H"_s, u"Icy-MetaData: 1"_s,
                               vars.StationURL + u"/"_s});
        QByteArray got;
        QElapsedTimer timer;
        timer.start();
        QString title;
        while (title.isNull() && timer.elapsed() < 15000 && curl.state() != QProcess::NotRunning) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            got += curl.readAllStandardOutput();
            // body is the offset just past the header; when the header's end is not there yet,
            // indexOf gives -1 and body becomes 3, which the check below turns away.
            const qsizetype body = got.indexOf("\r\n\r\n") + 4;
            const auto interval =
                QRegularExpression(u"icy-metaint:(\\d+)"_s).match(QString::fromLatin1(got.left(body)));
            if (body < 4 || !interval.hasMatch())
                continue;
            // icy-metaint is the count of audio bytes before each metadata block; the byte at that
            // offset times 16 is the block's length. For example, metaint 16000 and a length byte
            // of 3 mean 48 metadata bytes starting at body + 16001.
            const qsizetype at = body + interval.captured(1).toInt();
            if (got.size() <= at || got.size() < at + 1 + quint8(got[at]) * 16)
                continue;
            const QString block = QString::fromUtf8(got.mid(at + 1, quint8(got[at]) * 16));
            // The title is the text between "StreamTitle='" and the next "';".
            title = block.section(u"StreamTitle='"_s, 1).section(u"';"_s, 0, 0);
        }
        curl.kill();
        curl.waitForFinished(5000);
        return title;
    };
    for (int i = 0; i < list.count(); ++i) {
        station.SwitchTrack(i);
        EXPECT_EQ(icyTitle(), i < int(std::size(cases)) ? cases[i].onAir : u"Алиса - Трасса Е-95"_s) << i;
    }
    // publish writes the status feed, so status.json shows the last entry, its artist and title
    // split from the file name.
    feed.publish();
    QProcess curl;
    curl.start(u"curl"_s, {u"-s"_s, u"--max-time"_s, u"10"_s, vars.StationURL + u"/status.json"_s});
    curl.waitForFinished(15000);
    const QJsonObject track = QJsonDocument::fromJson(curl.readAllStandardOutput()).object()[u"track"_s].toObject();
    EXPECT_EQ(track[u"artist"_s].toString(), u"Алиса"_s);
    EXPECT_EQ(track[u"title"_s].toString(), u"Трасса Е-95"_s);
    station.StopStation();
}

// What a web page reads: the status follows the track on air, the listen links name the address used, and
// neither counts as a listener.
TEST_F(LiveStationTest, StatusAndListenLinksFollowTheStation) {
    for (const auto& [artist, title] : {std::pair{u"Кино"_s, u"Группа крови"_s}, {u"ДДТ"_s, u"Осень"_s}}) {
        const QString file = path(title + u".mp3"_s);
        makeTone(file, {.seconds = 20, .frequency = 440});
        TrackRecord row;
        row.File = file;
        row.Artist = artist;
        row.Title = title;
        table.appendRecord(row);
        list.append({{file, artist, title, u"0:20"_s, u"20"_s}});
    }
    table.refresh();
    options.setInteger(Opt::ePort, freePort());
    StreamStatusFeed feed(list, player, server, vars);
    station.StartStation();
    ASSERT_TRUE(server.Active());
    // Fetches a URL with curl and an optional extra argument, giving up after ten seconds.
    auto get = [](const QString& url, const QStringList& extra = {}) {
        QProcess curl;
        curl.start(u"curl"_s, QStringList{u"-s"_s, u"--max-time"_s, u"10"_s} + extra + QStringList{url});
        curl.waitForFinished(15000);
        return curl.readAllStandardOutput();
    };
    auto status = [&] { return QJsonDocument::fromJson(get(vars.StationURL + u"/status.json"_s)).object(); };
    // publish stands for the feed's once-a-second tick, so the first read does not wait for a
    // timer.
    feed.publish();  // the second's tick
    QJsonObject first = status();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first[u"onAir"_s].toBool());
    EXPECT_EQ(first[u"track"_s].toObject()[u"title"_s].toString(), u"Группа крови"_s);
    EXPECT_EQ(first[u"track"_s].toObject()[u"artist"_s].toString(), u"Кино"_s);
    EXPECT_EQ(first[u"next"_s].toObject()[u"title"_s].toString(), u"Осень"_s);
    EXPECT_GT(first[u"track"_s].toObject()[u"length"_s].toDouble(), 19.0);
    // The second status read comes without another publish call, so it shows the feed following
    // the switch.
    station.SwitchTrack(1);
    const QJsonObject second = status();
    EXPECT_EQ(second[u"track"_s].toObject()[u"title"_s].toString(), u"Осень"_s);
    EXPECT_EQ(second[u"next"_s].toObject()[u"title"_s].toString(), u"Группа крови"_s);
    const QString port = vars.StationURL.section(u':', -1);
    EXPECT_EQ(get(vars.StationURL + u"/listen.m3u"_s),
              "#EXTM3U\r\n#EXTINF:-1,Marvolin\r\nhttp://127.0.0.1:" + port.toLatin1() + "/\r\n");
    // The PLS link takes its address from the request's Host header.
    EXPECT_TRUE(get(vars.StationURL + u"/listen.pls"_s, {u"-H"_s, u"Host: radio.example:9000"_s})
                    .contains("File1=http://radio.example:9000/\r\n"));
    // Pending events are run so that any listener update from these requests would be counted
    // before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(second[u"listeners"_s].toInt(), 0);
    EXPECT_EQ(status()[u"listeners"_s].toInt(), 0);
    EXPECT_TRUE(server.IPClients.isEmpty());
    EXPECT_EQ(vars.PeakListeners, 0);
    station.StopStation();
}

}  // namespace

namespace {

TEST_F(StationTest, AStationOnlyThisComputerCanHearSaysSoOnce) {
    track(u"A"_s, 440, 5);
    options.setInteger(Opt::ePort, freePort());
    QStringList notices;
    QObject::connect(&station, &StationController::notice, &station,
                     [&notices](const QString& text) { notices << text; });
    station.StartStation();
    ASSERT_TRUE(server.Active());
    station.PauseStation();
    // Resuming keeps the same stream, so the notice is neither sent nor logged a second time.
    station.StartStation();  // a resume keeps the stream: nothing new to say
    const QString text =
        u"Радио доступно только на этом компьютере. Чтобы вас слышали другие, выберите адрес в настройках."_s;
    EXPECT_EQ(notices, QStringList{text});
    EXPECT_EQ(readUtf8(path(u"Log.txt"_s)).count(text), 1);
    options.setFlag(Opt::chNotifyStopStation, false);
    station.StopStation();
}

}  // namespace

namespace {

// The bit rates of the MPEG-1 Layer III frames that follow each other from the first frame on, up to where the
// chain breaks (the end, or bytes that are no frame), and the bytes they cover. Lame picks the sample rate by
// the bit rate, so it may change with it.
std::pair<std::vector<int>, qsizetype> frameChain(const QByteArray& bytes) {
    // Standard MPEG-1 Layer III bit rates (kbps) and sample rates (Hz), indexed by header fields;
    // a 0 entry marks a field value that is not a valid frame.
    static constexpr int kKbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static constexpr int kHz[] = {44100, 48000, 32000, 0};
    std::vector<int> rates;
    // The chain starts at the first byte pair that looks like a frame header; without one, first
    // is -1 and the result is empty with 0 bytes.
    const qsizetype first = bytes.indexOf("\xFF\xFB");
    qsizetype at = first;
    while (at >= 0 && at + 4 <= bytes.size()) {
        const auto header = static_cast<uint8_t>(bytes[at + 2]);
        const int kbps = kKbps[header >> 4];
        const int hz = kHz[(header >> 2) & 3];
        // The second byte may have its low bit set or clear; any other pattern, or a 0 rate, ends
        // the chain.
        if (static_cast<uint8_t>(bytes[at]) != 0xFF || (static_cast<uint8_t>(bytes[at + 1]) & 0xFE) != 0xFA ||
            kbps == 0 || hz == 0)
            break;
        rates.push_back(kbps);
        // Frame length is 144 × bit rate ÷ sample rate plus the padding bit. For example, 128 kbps
        // at 44100 Hz without padding gives 144·128000/44100 = 417 bytes.
        at += 144 * kbps * 1000 / hz + ((header >> 1) & 1);
    }
    // The bytes covered are counted from the first frame to where the chain stopped, capped at the
    // data's size.
    return {rates, first < 0 ? 0 : std::min(at, bytes.size()) - first};
}

TEST_F(LiveStationTest, SettingsSavedOnAirReachTheStreamAndKeepTheListener) {
    const QString file = path(u"long.mp3"_s);
    makeTone(file, {.seconds = 30, .frequency = 440});
    list.append({{file, u"Tone"_s, u"A"_s, u"0:30"_s, u"30"_s}});
    options.setInteger(Opt::ePort, freePort());
    station.StartStation();
    ASSERT_TRUE(server.Active());
    QProcess listener;
    // -N turns off curl's output buffering, so the stream's bytes reach the test as they arrive.
    listener.start(u"curl"_s, {u"-s"_s, u"-N"_s, u"--max-time"_s, u"30"_s, vars.StationURL + u"/"_s});
    ASSERT_TRUE(waitFor([&] { return server.IPClients.size() == 1; }));
    QByteArray heard;
    // Runs events for the given time while collecting whatever the listener has received.
    auto listen = [&](int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            heard += listener.readAllStandardOutput();
        }
    };
    listen(1500);
    const qsizetype before = heard.size();

    options.setText(Opt::eRelayName, u"Радио Проба"_s);
    // Index 1 of the bit rate choices is 96 kbps, as the expected frame rate below shows.
    options.setInteger(Opt::cbBitrate, 1);  // 96 kbps
    station.applySavedSettings();
    listen(4000);
    EXPECT_TRUE(prompt.shown.isEmpty()) << "nothing to restart";
    EXPECT_EQ(server.IPClients.size(), 1) << "the listener stays";
    ASSERT_EQ(listener.state(), QProcess::Running);
    // At 96 kbps, two seconds are 96·1000/8·2 = 24000 bytes, and more than that must arrive after
    // the change.
    EXPECT_GT(heard.size(), before + 96 * 1000 / 8 * 2) << "and keeps hearing";
    const auto [rates, framed] = frameChain(heard);
    ASSERT_FALSE(rates.empty());
    // The chain starts at 128 kbps and ends at 96, so the change happened within the same
    // connection.
    EXPECT_EQ(rates.front(), 128);
    EXPECT_EQ(rates.back(), 96) << "the new bit rate goes on air";
    EXPECT_GT(framed, heard.size() - heard.indexOf("\xFF\xFB") - 1044) << "one unbroken chain of frames";

    QProcess curl;
    curl.start(u"curl"_s, {u"-s"_s, u"--max-time"_s, u"10"_s, vars.StationURL + u"/status.json"_s});
    curl.waitForFinished(15000);
    // The new relay name reaches status.json without a restart.
    EXPECT_EQ(QJsonDocument::fromJson(curl.readAllStandardOutput()).object()[u"station"_s].toString(),
              u"Радио Проба"_s);

    // A new port cannot apply on air: the station shows one message saying it takes effect after
    // the air is restarted.
    options.setInteger(Opt::ePort, freePort());
    station.applySavedSettings();
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_TRUE(prompt.shown.front().contains(u"после перезапуска эфира"_s));
    EXPECT_EQ(server.IPClients.size(), 1) << "the air goes on at its old address";
    listener.kill();
    listener.waitForFinished();
    station.StopStation();
}

}  // namespace
