#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "audio/audio_health_log.h"
#include "audio/audio_library.h"
#include "audio/bass_simple_fx.h"
#include "audio/bass_simple_rec.h"
#include "audio/bass_simple_server.h"
#include "audio/engine/engine.h"
#include "audio/listen_output.h"
#include "audio/media_player.h"
#include "audio/preview_player.h"
#include "library/filter_presets.h"
#include "library/library_import.h"
#include "library/library_maintenance.h"
#include "library/library_search.h"
#include "library/library_table.h"
#include "library/loudness_analysis.h"
#include "library/loudness_commands.h"
#include "services/event_log.h"
#include "services/options.h"
#include "services/settings_store.h"
#include "services/update_check.h"
#include "station/air_recording.h"
#include "station/air_sequence.h"
#include "station/auto_fill.h"
#include "station/broadcast_status.h"
#include "station/desktop_notifier.h"
#include "station/listener_monitor.h"
#include "station/mpris_service.h"
#include "station/on_air_list.h"
#include "station/play_history.h"
#include "station/playlist_commands.h"
#include "station/schedule.h"
#include "station/silence_watchdog.h"
#include "station/site_reporter.h"
#include "station/station_controller.h"
#include "station/station_remote.h"
#include "station/station_vars.h"
#include "station/stream_status_feed.h"
#include "station/web_front.h"
#include "vis/channel_meters.h"
#include "vis/station_visuals.h"
#include "vis/visual_settings.h"

class CoreModule;
class FullScreenWindow;
class ClientsForm;
class ScheduleForm;
class FilterForm;
class ID3TagsForm;
class LibraryPanel;
class LogsForm;
class NowPlayingDisplay;
class PreviewForm;
class MainForm;
class Prompt;
class QDialog;
class SettingsForm;
class WindowOnScreen;

// The composition root: creates the program's shared objects and its eight windows in their fixed order, wires
// them, and takes them down in reverse. Everything lives in `appPath`, the program's folder; every question and
// message goes through `prompt`.
class Application : public QObject {
    Q_OBJECT
public:
    Application(const QString& appPath, Prompt& prompt, QObject* parent = nullptr);
    ~Application() override;

    // First showing of the main window.
    void show();
    // The desktop asks the program to end (SIGTERM): it closes as from its menu, but asks nothing.
    void terminate();

    MainForm& mainWindow() const { return *m_mainF; }
    SettingsForm& settingsWindow() const { return *m_settingsF; }
    LogsForm& logsWindow() const { return *m_logsF; }
    CoreModule& core() const { return *m_core; }
    Options& options() { return m_options; }
    StationVars& vars() { return m_vars; }
    LibraryTable& library() { return m_library; }
    OnAirList& onAirList() { return m_onAir; }
    PlaylistCommands& playlist() { return m_playlist; }
    // What went to air, newest last; pages and reports read it.
    PlayHistory& history() { return m_history; }
    Schedule& schedule() { return m_schedule; }
    TBassSimpleFX& player() { return *bassObj; }
    TBassSimpleServer& server() { return *bassServer; }
    StationController& station() { return *m_station; }
    ListenerMonitor& listeners() { return *m_listeners; }
    SiteReporter& site() { return m_site; }
    UpdateCheck& updates() { return m_updates; }
    StationVisuals& visuals() { return *m_visuals; }
    DesktopNotifier& notifier() { return m_notifier; }

Q_SIGNALS:
    // The main window was closed or the program was asked to end: leave the event loop.
    void quitRequested();

private:
    void wireMainWindow();
    void wireListening();
    void wireRecorder();
    void wireStation();
    void wireFilters();
    void wireLibraryUpkeep();
    void wireHelp();
    void wireVisuals();
    // The air left alone: the silence watch, the recording of the air, the autostart entry.
    void wireAirWatch();
    // The autostart entry, written or removed as the option says.
    void applyAutostart();
    void wireLoudness();
    void showNowPlaying();
    QString lastPlaylistPath() const;
    // The main window closes: the on-air list is kept for the next start.
    void FormClose();
    void applyOption(Opt id);

    QString m_appPath;
    StationVars m_vars;
    EventLog m_log;
    DesktopNotifier m_notifier;
    Options m_options;
    Prompt& m_prompt;
    SettingsStore m_store;
    std::unique_ptr<engine::Engine> m_engine;
    AudioLibrary m_audio;
    AudioHealthLog m_audioHealth;
    LibraryTable m_library;
    LibraryImport m_import;
    ImportJob m_importJob;
    LibrarySearch m_search;
    FilterPresets m_presets;
    LibraryMaintenance m_maintenance;
    LoudnessAnalysis m_loudness;
    LoudnessCommands m_loudnessCommands;
    OnAirList m_onAir;
    PlaylistCommands m_playlist;
    PlayHistory m_history;
    AutoFill m_autoFill;
    Schedule m_schedule;
    SiteReporter m_site;
    UpdateCheck m_updates;

    // Pre-listening and listening to the station, on their own output.
    ListenOutput m_listenOutput;
    PreviewPlayer m_preview;
    MediaPlayer WMP;

    std::unique_ptr<TBassSimpleFX> bassObj;         // the station's player
    std::unique_ptr<TBassSimpleServer> bassServer;  // the stream server and encoder
    std::unique_ptr<TBassSimpleRec> bassRec;        // the recorder, made on demand
    std::unique_ptr<ListenerMonitor> m_listeners;
    std::unique_ptr<StationController> m_station;
    std::unique_ptr<SilenceWatchdog> m_watchdog;
    std::unique_ptr<AirRecording> m_airRecording;
    std::unique_ptr<AirSequence> m_airSequence;
    std::unique_ptr<MprisService> m_mpris;
    std::unique_ptr<BroadcastStatus> m_broadcast;
    std::unique_ptr<StreamStatusFeed> m_statusFeed;
    std::unique_ptr<StationRemote> m_stationRemote;
    std::unique_ptr<WebFront> m_webFront;
    std::unique_ptr<StationVisuals> m_visuals;
    std::unique_ptr<ChannelMeters> m_meters;
    std::unique_ptr<VisualSettings> m_visualSettings;
    std::unique_ptr<FullScreenWindow> m_fullScreenF;
    NowPlayingDisplay* m_nowPlaying = nullptr;  // owned by the main window
    std::unique_ptr<MainForm> m_mainF;
    std::unique_ptr<WindowOnScreen> m_mainOnScreen;  // from the first showing of the main window on
    std::unique_ptr<SettingsForm> m_settingsF;
    std::unique_ptr<ClientsForm> m_clientsF;
    std::unique_ptr<ScheduleForm> m_scheduleF;
    std::unique_ptr<LogsForm> m_logsF;
    std::unique_ptr<PreviewForm> m_previewF;
    std::unique_ptr<FilterForm> m_filterF;
    LibraryPanel* m_libraryPanel = nullptr;  // owned by the main window
    std::unique_ptr<CoreModule> m_core;
    std::unique_ptr<ID3TagsForm> m_id3TagsF;
};
