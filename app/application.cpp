/*
 * Builds the whole program in one object and ties its parts together with signal connections. The
 * constructor first makes the value members in their header order. It then makes the player, the
 * stream server, the station controller and the objects that hang on them, then the main window
 * and the side windows, and last runs the wire* methods that connect menus, buttons, timers and
 * station signals. Options, station variables, the event log and the prompt are shared by nearly
 * every part. show() does the first-display work, terminate() and the main window's close lead to
 * quitRequested, and the destructor takes the parts down in a fixed order: windows first, the
 * station's helpers next and the player last.
 */
#include "app/application.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QTime>
#include <QUrl>

#include <QDialog>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "app/about_text.h"
#include "app/app_constants.h"
#include "app/app_icon.h"
#include "app/core_module.h"
#include "app/main_form.h"
#include "app/now_playing_display.h"
#include "app/skin.h"
#include "app/window_on_screen.h"
#include "audio/simple_ip_info.h"
#include "audio/ui/network_player_panel.h"
#include "audio/ui/preview_form.h"
#include "audio/ui/volume_panel.h"
#include "library/loudness_gain.h"
#include "library/missing_track.h"
#include "library/show_in_folder.h"
#include "library/ui/filter_form.h"
#include "library/ui/id3_tags_form.h"
#include "library/ui/library_panel.h"
#include "library/ui/loudness_progress.h"
#include "library/ui/sweep_progress.h"
#include "services/prompt.h"
#include "services/ui/background_click.h"
#include "services/ui/clickable_label.h"
#include "services/ui/logs_form.h"
#include "services/ui/panel_status_bar.h"
#include "services/ui/settings_form.h"
#include "station/autostart_entry.h"
#include "station/now_playing.h"
#include "station/ui/clients_form.h"
#include "station/ui/on_air_panel.h"
#include "station/ui/schedule_form.h"
#include "vis/ui/full_screen_window.h"
#include "vis/ui/vis_panel.h"

using namespace Qt::StringLiterals;

// Members are built in their header declaration order, not the order of this list, so an
// initializer may use only members declared above it. m_store's address lambda reads bassServer,
// which exists only once the body runs, so the store must not call it during construction. Every
// path joins appPath directly to a file name, so appPath must end with a separator.
Application::Application(const QString& appPath, Prompt& prompt, QObject* parent)
    : QObject(parent),
      m_appPath(appPath),
      m_log(appPath),
      m_notifier(m_log, QDBusConnection::sessionBus(), QUrl::fromLocalFile(appPath + u"marvolin.png"_s).toString()),
      m_prompt(prompt),
      m_store(
          appPath, m_options, m_log, m_prompt, &FillAddressList, [this] { return bassServer->settings().IPADDR; },
          &AdapterOfAddress),
      m_engine(std::make_unique<engine::Engine>(engine::makeRealClock(), engine::openDefaultSink())),
      m_audio(*m_engine),
      m_audioHealth(*m_engine, m_log),
      m_library(appPath + QString::fromLatin1(DBFileName), m_log),
      m_import(m_library,
               [this] {
                   // A fresh cleaner is built on each call from the current options, so a change
                   // to the ID3 text settings reaches the next imported file without any rewiring.
                   return TagTextCleaner(m_options.flag(Opt::chRemoveID3Text), m_options.lines(Opt::mRemoveID3Text));
               }),
      m_importJob(m_library, m_import),
      m_search(m_library),
      m_presets(appPath + u"FilterPresets"_s, m_log),
      m_maintenance(m_library, m_log, m_prompt, m_options),
      m_loudness(appPath + QString::fromLatin1(DBFileName)),
      m_loudnessCommands(m_library, m_loudness, m_log, m_prompt),
      m_playlist(m_onAir, m_library, m_log, m_prompt, m_options),
      m_history(m_library, m_log, systemAirClock()),
      m_autoFill({m_onAir, m_library, m_presets, m_options, m_history, m_log}, systemAirClock()),
      m_schedule(appPath + u"Schedule.ini"_s, m_log, systemAirClock()),
      m_site(m_options),
      m_updates(appPath, AppBuild, m_options, m_log),
      m_listenOutput(m_log),
      m_preview(m_listenOutput),
      WMP(m_listenOutput) {
    // Made before the main window so its requests can be routed to the playlist commands here; it
    // is handed to the main window through MainForm::Areas below, which then owns it.
    auto* libraryPanel = new LibraryPanel(m_library, m_importJob, m_search, m_prompt);
    m_libraryPanel = libraryPanel;
    connect(libraryPanel, &LibraryPanel::rowDoubleClicked, &m_playlist, &PlaylistCommands::libraryRowActivated);
    connect(libraryPanel, &LibraryPanel::addToAirRequested, &m_playlist, &PlaylistCommands::addCurrentRecord);
    connect(libraryPanel, &LibraryPanel::insertToAirRequested, &m_playlist, &PlaylistCommands::insertCurrentRecord);
    connect(libraryPanel, &LibraryPanel::addAllToAirRequested, &m_playlist, &PlaylistCommands::addAllToAir);
    // The main window's creation: the library opens, then the player and its equalizer come into being.
    m_library.OpenLibrary();
    // Player and stream server both run on m_audio, and the listener monitor, station controller,
    // MPRIS service, status objects and web front below all take them by reference, so they come
    // first here and bassObj is the last part the destructor resets.
    bassObj = std::make_unique<TBassSimpleFX>(m_audio);
    bassServer = std::make_unique<TBassSimpleServer>(m_audio);
    m_listeners = std::make_unique<ListenerMonitor>(*bassServer, m_vars, m_log, m_site);
    connect(bassServer.get(), &TBassSimpleServer::OnUpdate, m_listeners.get(), &ListenerMonitor::serverUpdate);
    // The controller holds references to every part in Parts, so all of them must outlive it; the
    // destructor resets it after the air sequence, MPRIS service and remote that refer to it.
    m_station = std::make_unique<StationController>(
        StationController::Parts{m_onAir, m_library, m_vars, m_log, m_prompt, m_options, *bassObj, *bassServer, m_site,
                                 *m_listeners},
        m_appPath);
    m_airSequence = std::make_unique<AirSequence>(
        AirSequence::Parts{*m_station, m_onAir, m_history, m_autoFill, m_schedule, m_log});
    m_mpris = std::make_unique<MprisService>(*m_station, *bassObj, m_onAir, QDBusConnection::sessionBus());
    // Shown-track, stop and stream-state changes, and the status picture below, each make the
    // MPRIS service announce, so desktop media controls follow the station.
    for (auto change :
         {&StationController::ShowNowPlaying, &StationController::stopped, &StationController::streamStateChanged})
        connect(m_station.get(), change, m_mpris.get(), &MprisService::announce);
    connect(m_station.get(), &StationController::statusPicture, m_mpris.get(), &MprisService::announce);
    m_broadcast = std::make_unique<BroadcastStatus>(m_vars, *bassObj, *bassServer);
    // Relay messages land in the event log, as errors or as plain events depending on the flag.
    connect(bassServer.get(), &TBassSimpleServer::relayLog, this, [this](const QString& text, bool error) {
        if (error)
            m_log.LogError(text);
        else
            m_log.LogEvent(text);
    });
    // A file the playlist wants kept is imported through m_import, the same importer the import
    // job was built with.
    connect(&m_playlist, &PlaylistCommands::addToLibrary, this,
            [this](const QString& path) { m_import.AddFileToLibrary(path); });
    m_statusFeed = std::make_unique<StreamStatusFeed>(m_onAir, *bassObj, *bassServer, m_vars);
    // The listener page's recent tracks come from the play history, in local time.
    m_statusFeed->setRecentSource([this](int count) {
        // Each history row becomes one RecentPlay with its start converted to local time; the rows
        // keep the order recent() gives.
        std::vector<RecentPlay> plays;
        for (const HistoryRow& row : m_history.recent(count))
            plays.push_back({row.artist, row.title, row.started.toLocalTime()});
        return plays;
    });
    // The feed publishes on each recorded play and also on each once-a-second tick wired in
    // wireStation.
    connect(&m_history, &PlayHistory::recorded, m_statusFeed.get(), &StreamStatusFeed::publish);
    m_stationRemote = std::make_unique<StationRemote>(
        StationRemote::Parts{*m_station, m_onAir, m_playlist, m_library, *m_listeners, *bassObj, *bassServer});
    m_webFront = std::make_unique<WebFront>(*bassServer, m_options, *m_stationRemote, m_log);
    m_visuals = std::make_unique<StationVisuals>(*bassObj, m_appPath);
    // The three areas are made here and passed in; the volume panel gets the server's silent
    // stream as well as the player.
    m_mainF = std::make_unique<MainForm>(MainForm::Areas{new VolumePanel(*bassObj, &bassServer->silentStream()),
                                                         libraryPanel, new OnAirPanel(m_onAir, m_playlist, m_options)});
    m_mainF->setWindowIcon(appIcon());
    // The preview device list starts with the default-device entry, then each device the engine
    // names.
    QStringList devices{ListenOutput::defaultDeviceName()};
    for (const std::string& name : engine::listSoundDevices(false))
        devices << QString::fromStdString(name);
    m_options.setItems(Opt::cbPreviewDevice, devices);
    connect(&m_options, &Options::changed, this, &Application::applyOption);
    // Of the options applyOption handles, the constructor applies only these two itself; the rest
    // take effect through the changed connection above.
    applyOption(Opt::chUseSkin);
    applyOption(Opt::chVPanelAddFiles);

    // The side windows come after the main window, which the settings dialog takes as its parent.
    m_settingsF = std::make_unique<SettingsForm>(m_options, m_store, m_prompt, m_mainF.get());
    m_clientsF = std::make_unique<ClientsForm>(*m_listeners, m_vars, m_prompt, m_options);
    m_scheduleF = std::make_unique<ScheduleForm>(m_schedule, m_prompt, [this] { return m_presets.names(); });
    m_logsF = std::make_unique<LogsForm>(m_log);
    m_previewF = std::make_unique<PreviewForm>(m_preview);
    m_filterF = std::make_unique<FilterForm>(m_presets, m_library, m_prompt);
    // The core module provides the timers (timerWMP, timerChannels) that the wire* methods connect
    // to, so it must exist before they run.
    m_core = std::make_unique<CoreModule>(m_vars, m_options, m_notifier, m_mainF->menu().menu);
    m_id3TagsF = std::make_unique<ID3TagsForm>(m_library, m_prompt, m_options);

    // The wiring order matters. wireListening connects its slot to timerWMP before wireStation
    // adds the broadcast tick and feed publish, and Qt calls slots in connection order.
    // wireVisuals creates m_meters, which show() and the OnPlay slot rely on.
    wireMainWindow();
    wireListening();
    wireLoudness();
    wireRecorder();
    wireStation();
    wireFilters();
    wireLibraryUpkeep();
    wireHelp();
    wireVisuals();
    wireAirWatch();
}

Application::~Application() {
    // First: closing the main window would otherwise wake meters whose timer has gone.
    m_mainOnScreen.reset();
    m_id3TagsF.reset();
    m_core.reset();
    m_filterF.reset();
    m_previewF.reset();
    m_logsF.reset();
    m_scheduleF.reset();
    m_clientsF.reset();
    // Settings are saved while the settings dialog and the main window still exist, after the
    // smaller windows are gone.
    m_store.SaveSettings();
    m_settingsF.reset();
    // A running import is cancelled before the main window and the library it fills are taken
    // down.
    m_importJob.cancel();
    m_mainF.reset();
    m_fullScreenF.reset();
    m_visualSettings.reset();
    m_meters.reset();
    m_visuals.reset();
    // The library is closed only after every window that shows it has gone.
    m_library.CloseLibrary();
    m_preview.ClosePreview();
    WMP.close();
    bassRec.reset();
    m_watchdog.reset();
    m_airRecording.reset();
    // Web front and remote go before the station controller and server they drive.
    m_webFront.reset();
    m_stationRemote.reset();
    m_airSequence.reset();
    m_mpris.reset();
    m_broadcast.reset();
    m_statusFeed.reset();
    // The station controller goes before the server, listener monitor and player it references;
    // bassObj goes last.
    m_station.reset();
    bassServer.reset();
    m_listeners.reset();
    bassObj.reset();
}

QString Application::lastPlaylistPath() const {
    return m_appPath + u"LastPlaylist.mvpl"_s;
}

// FormShow comes first because windowHandle() gives null until the widget has a native window; the
// on-screen watcher is then made once, on the first call. The last playlist is loaded before any
// start on air, so a launch-time start can play from the restored list. The update check runs last
// with false, where the Help menu passes true.
void Application::show() {
    m_mainF->FormShow();
    // The meters and visuals draw only for the eye: while the window is off the screen they rest.
    if (!m_mainOnScreen && m_mainF->windowHandle()) {
        m_mainOnScreen = std::make_unique<WindowOnScreen>(*m_mainF->windowHandle());
        // Both visuals and meters are told when the window goes on or off the screen; m_meters was
        // made by wireVisuals during construction.
        connect(m_mainOnScreen.get(), &WindowOnScreen::changed, &m_visuals->menu, &VisSwitch::setSeen);
        connect(m_mainOnScreen.get(), &WindowOnScreen::changed, m_meters.get(), &ChannelMeters::setSeen);
    }
    if (m_options.flag(Opt::chLoadLastPlaylist))
        m_playlist.LoadPlaylist(lastPlaylistPath());
    if (m_options.flag(Opt::chStartOnAir))
        m_station->startOnAirAtLaunch();
    if (m_options.flag(Opt::chCheckUpdates))
        m_updates.CheckForUpdates(false);
}

// Stops the station with the non-asking form of the close guard's call, then closes the main
// window, which leads through MainForm::closed to FormClose and quitRequested.
void Application::terminate() {
    m_station->stopForQuit(false);
    m_mainF->close();
}

// The playlist is saved only when the option to reload it is on, so the file read by show() and
// the one written here are the same.
void Application::FormClose() {
    if (m_options.flag(Opt::chLoadLastPlaylist))
        m_playlist.SavePlaylist(lastPlaylistPath());
    Q_EMIT quitRequested();
}

void Application::wireMainWindow() {
    const MainMenu& menu = m_mainF->menu();
    auto showSettings = [this] {
        // The presets may have changed since the dialog was last open.
        const QString pool = m_options.text(Opt::cbAutoFillPool);
        // The chosen pool is read before the items are replaced and written back after, so the
        // operator's choice survives the refresh of the list.
        m_options.setItems(Opt::cbAutoFillPool, m_autoFill.poolChoices());
        m_options.setText(Opt::cbAutoFillPool, pool);
        // exec() runs the dialog modally; the station picks up saved values through
        // SettingsForm::saved, wired in wireStation.
        m_settingsF->exec();
    };
    connect(menu.showSettings, &QAction::triggered, this, showSettings);
    connect(m_mainF->top().showSettings, &QToolButton::clicked, this, showSettings);
    connect(menu.showEvents, &QAction::triggered, this, [this] {
        m_logsF->show();
        m_logsF->raise();
    });
    connect(menu.openLibrary, &QAction::triggered, &m_library, &LibraryTable::OpenLibrary);
    connect(m_mainF->top().nowPlaying.trackIndex, &ClickableLabel::clicked, &m_playlist,
            &PlaylistCommands::showCurrent);
    // The track index is redrawn on each change of the current entry and again on every tick of
    // timerSys.
    connect(&m_onAir, &OnAirList::currentIndexChanged, m_mainF.get(), &MainForm::showTrackIndex);
    connect(m_mainF->timerSys(), &QTimer::timeout, m_mainF.get(),
            [this] { m_mainF->showTrackIndex(m_onAir.currentIndex()); });
    // Closing while on air asks first, as stopping does.
    m_mainF->setCloseGuard([this] { return m_station->stopForQuit(true); });
    connect(m_mainF.get(), &MainForm::closed, this, &Application::FormClose);
}

void Application::wireLoudness() {
    // The progress window is parented to the main form, which owns and destroys it.
    new LoudnessProgress(m_loudness, m_mainF.get());
    connect(m_libraryPanel, &LibraryPanel::loudnessAnalysisRequested, &m_loudnessCommands,
            &LoudnessCommands::analyseLibrary);
    // After an import, the files it added (and any left unmeasured before).
    connect(&m_importJob, &ImportJob::finished, &m_loudnessCommands, &LoudnessCommands::analyseUnmeasured);
    connect(m_station.get(), &StationController::loudnessWanted, &m_loudnessCommands, &LoudnessCommands::analyseFirst);
    // The next entry measured after it was put on the second deck: its cue points and gain are taken now.
    connect(&m_loudness, &LoudnessAnalysis::measured, m_station.get(), &StationController::nextMeasured);
    // New settings reach the track on air at once, gliding to its new gain.
    connect(&m_options, &Options::changed, this, [this](Opt id) {
        // Only the normalize switch, target loudness and true-peak limit change the gain; the new
        // value is computed for the file the player holds now.
        if (id == Opt::chNormalizeLoudness || id == Opt::eTargetLoudness || id == Opt::eMaxTruePeak)
            bassObj->setGain(trackGain(m_library, m_options, bassObj->filename()));
    });
}

void Application::wireListening() {
    // Pre-listening plays at the gain the air would, so the operator hears what listeners will.
    const auto preview = [this](const QString& path) {
        m_preview.PreviewFile(path, trackGain(m_library, m_options, path));
    };
    // A library-panel preview runs through the playlist commands, which emit previewRequested with
    // a path that lands in the lambda above.
    connect(m_libraryPanel, &LibraryPanel::previewRequested, &m_playlist, &PlaylistCommands::previewCurrentRecord);
    connect(&m_playlist, &PlaylistCommands::previewRequested, this, preview);
    // When the preview player reports a missing file, the operator is asked whether to remove the
    // track from the library.
    connect(&m_preview, &PreviewPlayer::missingFile, this,
            [this](const QString& path) { ConfirmRemoveMissingTrack(m_library, m_prompt, path); });
    connect(m_station.get(), &StationController::previewRequested, this, preview);

    NetworkPlayerPanel* network = m_mainF->areas().volume->networkPlayer();
    // Listening to the station plays the URL kept in the station variables at the moment of the
    // click.
    connect(network, &NetworkPlayerPanel::playRequested, this, [this] { WMP.setURL(m_vars.StationURL); });
    connect(network, &NetworkPlayerPanel::stopRequested, &WMP, &MediaPlayer::stop);
    connect(network, &NetworkPlayerPanel::volumeChanged, &WMP, &MediaPlayer::setVolume);
    // The listening part of the once-a-second refresh comes before the station's.
    connect(m_core->timerWMP(), &QTimer::timeout, this, [this, network] {
        m_previewF->tick();
        network->showState(WMP.playState(), WMP.bufferingProgress());
    });
}

void Application::wireRecorder() {
    // Each click on the volume area's background replaces any existing recorder with a new one on
    // device 0, destroying the old one.
    onBackgroundClick(m_mainF->areas().volume, [this] {
        bassRec = std::make_unique<TBassSimpleRec>(m_prompt);
        bassRec->setDevice(0);
    });
    onBackgroundClick(m_mainF->top().panel, [this] {
        // Without a recorder made by the volume-area click, the top-panel click does nothing.
        if (!bassRec)
            return;
        // Each click records from the next capture device, into the same file beside the program.
        bassRec->setDevice(bassRec->Device() + 1);
        // Starting from device 0, the first top-panel click records from device 1 and the next
        // from device 2; any failure is shown through the prompt.
        showFailure(m_prompt, bassRec->StartRecordByDevice(m_appPath + u"rec.mp3"_s, 0));
    });
}

void Application::wireStation() {
    const MainMenu& menu = m_mainF->menu();
    const TopPanel& top = m_mainF->top();
    const MainForm::Areas& areas = m_mainF->areas();
    StationController* station = m_station.get();
    // The display is parented to the main window, which owns it; it draws into the top panel's
    // now-playing controls.
    m_nowPlaying = new NowPlayingDisplay(top.nowPlaying, m_mainF.get());
    // Pre-listening from the now-playing area uses the same gain rule as the library preview.
    connect(m_nowPlaying, &NowPlayingDisplay::previewRequested, this,
            [this](const QString& path) { m_preview.PreviewFile(path, trackGain(m_library, m_options, path)); });
    // Clicking the status picture stops both the pre-listening player, when one exists, and the
    // station listening player.
    connect(m_nowPlaying, &NowPlayingDisplay::statusPictureClicked, this, [this] {
        if (MediaPlayer* preview = m_preview.player())
            preview->stop();
        WMP.stop();
    });

    connect(m_settingsF.get(), &SettingsForm::saved, station, &StationController::applySavedSettings);
    // Toolbar buttons and menu items reach the same controller slots.
    connect(top.startStation, &QToolButton::clicked, station, &StationController::StartStation);
    connect(menu.startStation, &QAction::triggered, station, &StationController::StartStation);
    connect(top.pauseStation, &QToolButton::clicked, station, &StationController::PauseStation);
    connect(menu.pauseStation, &QAction::triggered, station, &StationController::PauseStation);
    connect(top.stopStation, &QToolButton::clicked, station, &StationController::StopStation);
    connect(menu.stopStation, &QAction::triggered, station, &StationController::StopStation);
    connect(top.previousTrack, &QToolButton::clicked, station, &StationController::PrevTrack);
    // NextTrack takes a flag, so the buttons call it through lambdas with false; PrevTrack
    // connects directly.
    connect(top.nextTrack, &QToolButton::clicked, station, [station] { station->NextTrack(false); });
    connect(top.nowPlaying.previousPicture, &QToolButton::clicked, station, &StationController::PrevTrack);
    connect(top.nowPlaying.nextPicture, &QToolButton::clicked, station, [station] { station->NextTrack(false); });
    connect(areas.onAir, &OnAirPanel::switchRequested, station, &StationController::switchToSelected);
    connect(areas.onAir, &OnAirPanel::entryActivated, station, &StationController::entryActivated);

    connect(menu.showListeners, &QAction::triggered, this, [this] {
        m_clientsF->show();
        m_clientsF->raise();
    });
    const auto showSchedule = [this] {
        m_scheduleF->show();
        m_scheduleF->raise();
    };
    connect(menu.showSchedule, &QAction::triggered, this, showSchedule);
    connect(m_mainF->top().showSchedule, &QToolButton::clicked, this, showSchedule);
    connect(menu.copyRadioUrl, &QAction::triggered, station, &StationController::copyRadioUrl);
    // The controller only produces the text; putting it on the system clipboard is done here.
    connect(station, &StationController::clipboardText, this,
            [](const QString& text) { QGuiApplication::clipboard()->setText(text); });
    connect(station, &StationController::radioUrlEnabled, menu.copyRadioUrl, &QAction::setEnabled);

    // Both the controller and the playlist commands can ask for a redraw; showNowPlaying rebuilds
    // the texts from the current entry each time.
    connect(station, &StationController::ShowNowPlaying, this, &Application::showNowPlaying);
    connect(&m_playlist, &PlaylistCommands::ShowNowPlaying, this, &Application::showNowPlaying);
    connect(station, &StationController::statusPicture, m_nowPlaying, &NowPlayingDisplay::setStatusPicture);
    connect(m_listeners.get(), &ListenerMonitor::statusPicture, m_nowPlaying, &NowPlayingDisplay::setStatusPicture);
    connect(station, &StationController::stopped, m_nowPlaying, &NowPlayingDisplay::showStopped);
    connect(station, &StationController::stopped, areas.volume, &VolumePanel::clearMeters);
    // Alerts show as error balloons and notices as information balloons, each for 6000 ms.
    connect(station, &StationController::alert, this,
            [this](const QString& text) { m_core->ShowBalloon(u"Marvolin"_s, text, BalloonKind::Error, 6000); });
    connect(station, &StationController::notice, this,
            [this](const QString& text) { m_core->ShowBalloon(u"Marvolin"_s, text, BalloonKind::Information, 6000); });
    connect(&m_playlist, &PlaylistCommands::refreshed, station, &StationController::reportOnAir);
    connect(m_listeners.get(), &ListenerMonitor::updated, m_mainF.get(), [this] {
        // Status panel 2 shows the listener count; panels 0 and 1 carry the broadcast time and the
        // clock, set below.
        m_mainF->statusPanels()->setPanelText(2, u"Слушателей: "_s + QString::number(m_listeners->listeners().size()));
    });
    connect(bassObj.get(), &TBassSimple::OnPlay, m_nowPlaying, [this] {
        // m_meters is created later, in wireVisuals; this slot needs it only once playback starts.
        m_meters->start();
        m_visuals->menu.playStarted();
        // The length is rounded to whole seconds, e.g. 215.6 s shows as 216.
        m_nowPlaying->setLength(static_cast<int>(std::lround(bassObj->SecondsLength())));
    });
    connect(bassObj.get(), &TBassSimple::OnReady, m_nowPlaying, [this] {
        // kHz() is divided by 1000 and rounded, so a value of 44100 shows as 44.
        m_nowPlaying->setFormatPictures(bassObj->kbps(), static_cast<int>(std::lround(bassObj->kHz() / 1000.0)));
    });

    BroadcastStatus* broadcast = m_broadcast.get();
    // Each timerWMP tick advances the broadcast status and republishes the feed, after the
    // listening refresh wired earlier.
    connect(m_core->timerWMP(), &QTimer::timeout, broadcast, &BroadcastStatus::tick);
    connect(m_core->timerWMP(), &QTimer::timeout, m_statusFeed.get(), &StreamStatusFeed::publish);
    // Clicking the position label switches how the broadcast status reports position; the display
    // takes each new value through positionChanged.
    connect(top.nowPlaying.position, &ClickableLabel::clicked, broadcast, &BroadcastStatus::cyclePositionMode);
    connect(broadcast, &BroadcastStatus::positionChanged, m_nowPlaying, &NowPlayingDisplay::setPosition);
    connect(broadcast, &BroadcastStatus::seekPreviewAllowed, m_nowPlaying, &NowPlayingDisplay::setPreviewAllowed);
    connect(broadcast, &BroadcastStatus::broadcastTimeChanged, this,
            [this](const QString& text) { m_mainF->statusPanels()->setPanelText(0, text); });
    connect(broadcast, &BroadcastStatus::clockChanged, this,
            [this](const QString& text) { m_mainF->statusPanels()->setPanelText(1, text); });
    // Seeks from the display move the station player to the chosen second.
    connect(m_nowPlaying, &NowPlayingDisplay::seekRequested, this,
            [this](int seconds) { bassObj->setSecondsPosition(seconds); });
}

void Application::wireFilters() {
    connect(m_filterF.get(), &FilterForm::presetsChanged, m_libraryPanel, &LibraryPanel::setPresetNames);
    connect(m_filterF.get(), &FilterForm::statusText, m_libraryPanel, &LibraryPanel::setStatusText);
    // Called after the connections above, so any presetsChanged or statusText it emits already
    // reaches the library panel.
    m_filterF->FillPresetLists();
    connect(m_libraryPanel, &LibraryPanel::presetChosen, this, [this](const QString& name) {
        // An empty name means no preset: the filter form is cleared and the search keeps only the
        // panel's text.
        if (name.isEmpty()) {
            m_filterF->ClearFilterForm();
            m_search.clearPreset(m_libraryPanel->searchText());
            return;
        }
        const auto preset = m_presets.LoadFilterPreset(name);
        // A saved form state is restored even when choosing the preset then fails; a missing
        // preset and a rejected condition give the same warning.
        if (preset && preset->state)
            m_filterF->setState(*preset->state);
        if (!preset || !m_search.choosePreset(*preset))
            m_prompt.message(u"Marvolin"_s, u"Задано неверное условие фильтра"_s, Prompt::Icon::Warning);
    });
    const auto showFilterForm = [this] {
        m_filterF->show();
        m_filterF->raise();
    };
    connect(m_libraryPanel, &LibraryPanel::filterByCell, this,
            [this, showFilterForm](LibraryField field, const QString& value) {
                // Only fields that have a filter key pass their value to the form; the form is
                // shown for any field.
                if (const auto key = filterKeyOfField(field))
                    m_filterF->takeCellValue(*key, value);
                showFilterForm();
            });
    connect(m_libraryPanel, &LibraryPanel::filterDialogRequested, this, showFilterForm);
    // The operator's search column and sort are kept for the next start.
    connect(m_libraryPanel, &LibraryPanel::searchColumnChosen, this,
            [this](int item) { m_options.setInteger(Opt::pmFindTableColumns, item); });
    connect(&m_search, &LibrarySearch::sorted, this,
            [this](const QString& sortText) { m_options.setText(Opt::DBGridSort, sortText); });
}

void Application::wireLibraryUpkeep() {
    LibraryPanel* panel = m_libraryPanel;
    LibraryMaintenance* maintenance = &m_maintenance;
    connect(panel, &LibraryPanel::removeRowRequested, maintenance, &LibraryMaintenance::removeCurrentRow);
    connect(panel, &LibraryPanel::deleteFileRequested, maintenance, &LibraryMaintenance::deleteCurrentFile);
    connect(panel, &LibraryPanel::renameRequested, maintenance, &LibraryMaintenance::renameCurrentFile);
    connect(panel, &LibraryPanel::replaceFieldRequested, maintenance, &LibraryMaintenance::replaceField);
    connect(panel, &LibraryPanel::splitIntoArtistAndTitleRequested, maintenance,
            &LibraryMaintenance::splitIntoArtistAndTitle);
    connect(panel, &LibraryPanel::showTagsRequested, this, [this] {
        // The tag window and the folder view act only on the current record of an open library; a
        // closed library or no current record does nothing.
        if (const auto record = m_library.isOpen() ? m_library.currentRecord() : std::nullopt)
            m_id3TagsF->ShowTagWindow(record->File);
    });
    connect(panel, &LibraryPanel::openFolderRequested, this, [this] {
        if (const auto record = m_library.isOpen() ? m_library.currentRecord() : std::nullopt)
            ShowInFolder(record->File, QDBusConnection::sessionBus());
    });
    const MainMenu& menu = m_mainF->menu();
    connect(menu.changeFilePaths, &QAction::triggered, maintenance, [this] {
        // Each sweep gets its own progress dialog, titled for the task and parented to the main
        // window.
        m_maintenance.ChangeFilePaths(sweepProgressDialog(m_mainF.get(), u"Массовое изменение пути файлов"_s));
    });
    connect(menu.deleteMissingFiles, &QAction::triggered, maintenance, [this] {
        m_maintenance.DeleteMissingFiles(sweepProgressDialog(m_mainF.get(), u"Удаление несуществующих файлов"_s));
    });
}

void Application::wireHelp() {
    const MainMenu& menu = m_mainF->menu();
    CoreModule* core = m_core.get();
    connect(menu.homePage, &QAction::triggered, core, &CoreModule::openHomePage);
    // The menu check passes true; the start-up check in show() passes false.
    connect(menu.checkUpdates, &QAction::triggered, &m_updates, [this] { m_updates.CheckForUpdates(true); });
    // The about box shows the program name as its title and aboutText() as the body, with no icon.
    connect(menu.about, &QAction::triggered, this,
            [this] { m_prompt.message(QString::fromLatin1(AppName), aboutText(), Prompt::Icon::None); });
    // Update balloons and announcements are both shown through the core module.
    connect(&m_updates, &UpdateCheck::ShowBalloon, core, &CoreModule::ShowBalloon);
    connect(&m_updates, &UpdateCheck::updateAnnounced, core, &CoreModule::announceUpdate);
}

void Application::wireVisuals() {
    const NowPlayingControls& panel = m_mainF->top().nowPlaying;
    // The spectrum and channel screens belong to the visuals object and are only shown in the
    // panel's controls.
    panel.spectrum->showScreen(m_visuals->spectrumScreen);
    panel.channels->showScreen(m_visuals->channelsScreen);
    VisSwitch& menu = m_visuals->menu;
    // Each item's index is cast to VisSwitch::Item, so visItems must follow that enum's order.
    for (size_t i = 0; i < panel.visItems.size(); ++i)
        connect(panel.visItems[i], &QAction::triggered, &menu,
                [&menu, i] { menu.itemClicked(static_cast<VisSwitch::Item>(i)); });
    // Exactly the item whose index equals ticked is checked; a ticked value outside the list, such
    // as -1, unchecks them all.
    connect(&menu, &VisSwitch::tickChanged, this, [items = panel.visItems](int ticked) {
        for (size_t i = 0; i < items.size(); ++i)
            items[i]->setChecked(static_cast<int>(i) == ticked);
    });
    connect(m_station.get(), &StationController::trackStarted, &menu, &VisSwitch::trackSwitched);
    connect(m_station.get(), &StationController::stopped, &menu, &VisSwitch::stationStopped);

    m_visualSettings = std::make_unique<VisualSettings>(m_options, m_visuals->SPCT, m_visuals->SPCT3d);
    // The meters run on the core module's channel timer; their levels drive the volume panel's
    // meters.
    m_meters = std::make_unique<ChannelMeters>(m_visuals->tap, *m_core->timerChannels());
    connect(m_meters.get(), &ChannelMeters::levels, m_mainF->areas().volume, &VolumePanel::setMeters);

    TSpectrum& spectrum = m_visuals->SPCT;
    // A chosen background is applied together with the current state of the spectrum-image option.
    connect(
        m_settingsF.get(), &SettingsForm::spectrumBackgroundChosen, &spectrum,
        [this, &spectrum](const QImage& picture) { spectrum.SetBackGround(m_options.flag(Opt::chSPCTImg), picture); });

    TBassSFX_VIS& host = m_visuals->SFX;
    m_fullScreenF = std::make_unique<FullScreenWindow>(host);
    // The full-screen menu item turns on full screen directly on the plug-in host; the
    // FullScreenWindow above wraps the same host.
    connect(panel.visFullScreen, &QAction::triggered, &host, [&host] { host.setFullscreen(true); });
    // Plug-in failures are both logged and shown to the operator.
    connect(&host, &TBassSFX_VIS::failed, this, [this](const QString& text) {
        m_log.LogError(text);
        m_prompt.message(u"Marvolin"_s, text, Prompt::Icon::Warning);
    });
    connect(m_settingsF.get(), &SettingsForm::pluginChosen, &host, &TBassSFX_VIS::setPlugin);
    // Both plug-in folders and their files are listed in the settings dialog; only the right-hand
    // list takes part in start-up.
    const QString left = pluginFolder(m_appPath, SvpPlugins);
    const QString right = pluginFolder(m_appPath, BbPlugins);
    const QStringList rightFiles = pluginFiles(right);
    m_settingsF->showPluginFiles(left, pluginFiles(left), right, rightFiles);
    // The first plug-in of the right list is loaded at start, not started. Its failure must not hold up the
    // start: it is logged and told in a balloon once the event loop runs.
    if (rightFiles.isEmpty())
        return;
    // An empty notice means the start plug-in was set without trouble.
    const QString notice = host.setStartPlugin(right + u'/' + rightFiles.first());
    if (notice.isEmpty())
        return;
    m_log.LogError(notice);
    // singleShot with 0 delays the balloon until the event loop runs, and the core module as
    // context drops it if that object is gone first; the balloon stays 10000 ms.
    QTimer::singleShot(0, m_core.get(), [core = m_core.get(), notice] {
        core->ShowBalloon(u"Marvolin"_s, notice, BalloonKind::Error, 10000);
    });
}

void Application::wireAirWatch() {
    StationController* station = m_station.get();
    // Level and limits are read through lambdas, so each check uses the current level and the
    // current options without re-creating the watchdog.
    m_watchdog = std::make_unique<SilenceWatchdog>(
        [station] { return station->levelOnAir(); },
        [this] {
            // The threshold is stored as an integer option and widened to double; the seconds stay
            // an integer.
            return SilenceWatchdog::Limits{m_options.flag(Opt::chSilenceWatchdog),
                                           static_cast<double>(m_options.integer(Opt::eSilenceThreshold)),
                                           m_options.integer(Opt::eSilenceSeconds)};
        });
    connect(m_watchdog.get(), &SilenceWatchdog::silence, station, &StationController::silenceOnAir);
    connect(station, &StationController::trackStarted, m_watchdog.get(), &SilenceWatchdog::restart);
    m_watchdog->start();

    // Recording of the air follows the options and the stream server, and re-reads its settings on
    // every save of the settings dialog.
    m_airRecording = std::make_unique<AirRecording>(m_options, *bassServer, m_log);
    connect(m_airRecording.get(), &AirRecording::alert, this,
            [this](const QString& text) { m_core->ShowBalloon(u"Marvolin"_s, text, BalloonKind::Error, 6000); });
    connect(m_settingsF.get(), &SettingsForm::saved, m_airRecording.get(), &AirRecording::apply);

    // The desktop's program icon for notifications and the autostart entry.
    if (const QString icon = m_appPath + u"marvolin.png"_s; !QFile::exists(icon))
        appIcon().pixmap(64).save(icon);
    // Autostart is applied once at start and again after each settings save.
    applyAutostart();
    connect(m_settingsF.get(), &SettingsForm::saved, this, &Application::applyAutostart);
}

void Application::applyAutostart() {
    const AutostartEntry entry(QCoreApplication::applicationFilePath(), m_appPath + u"marvolin.png"_s);
    // apply() writes or removes the entry according to the option; on failure the entry's path
    // goes to the error log.
    if (!entry.apply(m_options.flag(Opt::chAutostart)))
        m_log.LogError(u"Не удалось изменить автозапуск: "_s + entry.path());
}

void Application::showNowPlaying() {
    // The texts are rebuilt from the current entry, the player, the library and whether the server
    // is active.
    m_nowPlaying->show(nowPlayingTexts(m_onAir, m_onAir.currentIndex(), *bassObj, m_library, bassServer->Active()));
}

void Application::applyOption(Opt id) {
    // Only five options are handled, each read afresh from the options; any other id is ignored.
    if (id == Opt::chUseSkin)
        setSkin(m_options.flag(Opt::chUseSkin));
    else if (id == Opt::chVPanelAddFiles)
        m_mainF->setAddFilesPanelVisible(m_options.flag(Opt::chVPanelAddFiles));
    else if (id == Opt::cbPreviewDevice)
        m_listenOutput.setDevice(m_options.text(Opt::cbPreviewDevice));
    else if (id == Opt::pmFindTableColumns)
        m_libraryPanel->setSearchColumn(m_options.integer(Opt::pmFindTableColumns));
    else if (id == Opt::DBGridSort)
        m_search.setSortText(m_options.text(Opt::DBGridSort));
}
