#include "app/application.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QSystemTrayIcon>
#include <QTime>

#include <QDialog>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "app/app_constants.h"
#include "app/app_icon.h"
#include "app/core_module.h"
#include "app/main_form.h"
#include "app/now_playing_display.h"
#include "audio/simple_ip_info.h"
#include "audio/ui/volume_panel.h"
#include "library/ui/filter_form.h"
#include "library/ui/library_panel.h"
#include "services/prompt.h"
#include "services/ui/clickable_label.h"
#include "services/ui/logs_form.h"
#include "services/ui/panel_status_bar.h"
#include "services/ui/settings_form.h"
#include "station/now_playing.h"
#include "station/ui/clients_form.h"
#include "station/ui/on_air_panel.h"

using namespace Qt::StringLiterals;

namespace {

// A window whose contents arrive with its own part of the program.
std::unique_ptr<QDialog> makeWindow(const QString& name, const QString& caption) {
    auto window = std::make_unique<QDialog>();
    window->setObjectName(name);
    window->setWindowTitle(caption);
    return window;
}

}  // namespace

Application::Application(const QString& appPath, Prompt& prompt, QObject* parent)
    : QObject(parent),
      m_appPath(appPath),
      m_log(appPath),
      m_prompt(prompt),
      m_store(appPath, m_options, m_log, &FillAddressList, [this] { return bassServer->IPADDR; }),
      m_engine(std::make_unique<engine::Engine>(engine::makeRealClock(), engine::openDefaultSink())),
      m_audio(*m_engine),
      m_library(appPath + QString::fromLatin1(DBFileName), m_log),
      m_import(m_library,
               [this] {
                   return TagTextCleaner(m_options.flag(Opt::chRemoveID3Text), m_options.lines(Opt::mRemoveID3Text));
               }),
      m_importJob(m_library, m_import),
      m_search(m_library),
      m_presets(appPath + u"FilterPresets"_s, m_log),
      m_playlist(m_onAir, m_library, m_vars, m_log, m_prompt, m_options),
      m_site(m_options) {
    auto* libraryPanel = new LibraryPanel(m_library, m_importJob, m_search, m_prompt);
    m_libraryPanel = libraryPanel;
    connect(libraryPanel, &LibraryPanel::rowDoubleClicked, this, [this] {
        // Item 1 adds the track to air; item 0, pre-listening, arrives with the pre-listen player.
        if (m_options.integer(Opt::cbFileListDBActionDblClick) == 1)
            m_playlist.addCurrentRecord();
    });
    connect(libraryPanel, &LibraryPanel::addToAirRequested, &m_playlist, &PlaylistCommands::addCurrentRecord);
    connect(libraryPanel, &LibraryPanel::insertToAirRequested, &m_playlist, &PlaylistCommands::insertCurrentRecord);
    connect(libraryPanel, &LibraryPanel::addAllToAirRequested, &m_playlist, &PlaylistCommands::addAllToAir);
    // The main window's creation: the library opens, then the player and its equalizer come into being.
    m_library.OpenLibrary();
    bassObj = std::make_unique<TBassSimpleFX>(m_audio, m_prompt);
    bassServer = std::make_unique<TBassSimpleServer>(m_audio, m_prompt);
    m_listeners = std::make_unique<ListenerMonitor>(*bassServer, m_vars, m_log, m_site);
    bassServer->OnUpdate = [this](TBassSimpleServer*) { m_listeners->serverUpdate(); };
    m_station = std::make_unique<StationController>(
        StationController::Parts{m_onAir, m_library, m_vars, m_log, m_prompt, m_options, *bassObj, *bassServer, m_site,
                                 *m_listeners},
        m_appPath);
    m_mpris = std::make_unique<MprisService>(*m_station, *bassObj, m_onAir, m_vars, QDBusConnection::sessionBus());
    m_mainF =
        std::make_unique<MainForm>(m_vars, MainForm::Areas{new VolumePanel(*bassObj, bassServer->SilentStream.get()),
                                                           libraryPanel, new OnAirPanel(m_onAir, m_playlist)});
    m_mainF->setWindowIcon(appIcon());
    connect(&m_options, &Options::changed, this, &Application::applyOption);
    applyOption(Opt::chUseSkin);
    applyOption(Opt::chVPanelAddFiles);

    m_settingsF = std::make_unique<SettingsForm>(m_options, m_store, m_prompt, bassServer->Port.toInt(), m_mainF.get());
    m_clientsF = std::make_unique<ClientsForm>(*m_listeners, m_vars, m_prompt);
    m_logsF = std::make_unique<LogsForm>(m_log);
    m_previewF = makeWindow(u"PreviewF"_s, u"Прослушивание"_s);
    m_filterF = std::make_unique<FilterForm>(m_presets, m_library, m_prompt);
    m_core = std::make_unique<CoreModule>(m_vars, m_mainF->mainMenu());
    m_id3TagsF = makeWindow(u"ID3TagsF"_s, u"ID3"_s);

    wireMainWindow();
    wireStation();
    wireFilters();
}

Application::~Application() {
    m_id3TagsF.reset();
    m_core.reset();
    m_filterF.reset();
    m_previewF.reset();
    m_logsF.reset();
    m_clientsF.reset();
    m_store.SaveSettings();
    m_settingsF.reset();
    m_importJob.cancel();
    m_mainF.reset();
    m_library.CloseLibrary();
    bassServer->OnUpdate = nullptr;  // the windows it would refresh are gone
    m_mpris.reset();
    m_station.reset();
    bassServer.reset();
    m_listeners.reset();
    bassObj.reset();
}

QString Application::lastPlaylistPath() const {
    return m_appPath + u"LastPlaylist.mvpl"_s;
}

void Application::show() {
    m_mainF->FormShow();
    if (m_options.flag(Opt::chLoadLastPlaylist))
        m_playlist.LoadPlaylist(lastPlaylistPath());
    m_onAir.setOnAirRow(m_vars.CurrentTrackIndex);
}

void Application::FormClose() {
    if (m_options.flag(Opt::chLoadLastPlaylist))
        m_playlist.SavePlaylist(lastPlaylistPath());
    Q_EMIT quitRequested();
}

void Application::wireMainWindow() {
    auto showSettings = [this] { m_settingsF->exec(); };
    connect(m_mainF->findChild<QAction*>(u"nSettingsShow"_s), &QAction::triggered, this, showSettings);
    connect(m_mainF->findChild<QToolButton*>(u"sSpeedButton9"_s), &QToolButton::clicked, this, showSettings);
    connect(m_mainF->findChild<QAction*>(u"N31"_s), &QAction::triggered, this, [this] {
        m_logsF->show();
        m_logsF->raise();
    });
    connect(m_mainF->findChild<QAction*>(u"N1"_s), &QAction::triggered, &m_library, &LibraryTable::OpenLibrary);
    connect(m_mainF->findChild<ClickableLabel*>(u"lsCurIdx"_s), &ClickableLabel::clicked, &m_playlist,
            &PlaylistCommands::showCurrent);
    connect(m_mainF->findChild<QTimer*>(u"TimerSys"_s), &QTimer::timeout, &m_onAir,
            [this] { m_onAir.setOnAirRow(m_vars.CurrentTrackIndex); });
    connect(m_mainF.get(), &MainForm::closed, this, &Application::FormClose);
}

void Application::wireStation() {
    m_nowPlaying = new NowPlayingDisplay(m_mainF.get());
    auto action = [this](const char* name) { return m_mainF->findChild<QAction*>(QLatin1String(name)); };
    auto button = [this](const char* name) { return m_mainF->findChild<QToolButton*>(QLatin1String(name)); };
    const struct {
        const char* button;
        const char* item;
        void (StationController::*command)();
    } transport[] = {{"sSpeedButton2", "N20", &StationController::StartStation},
                     {"sSpeedButton7", "N22", &StationController::PauseStation},
                     {"sSpeedButton4", "N23", &StationController::StopStation},
                     {"sSpeedButton3", nullptr, &StationController::PrevTrack}};
    for (const auto& t : transport) {
        button(t.button)->setEnabled(true);
        connect(button(t.button), &QToolButton::clicked, m_station.get(), t.command);
        if (t.item) {
            action(t.item)->setEnabled(true);
            connect(action(t.item), &QAction::triggered, m_station.get(), t.command);
        }
    }
    button("sSpeedButton5")->setEnabled(true);
    connect(button("sSpeedButton5"), &QToolButton::clicked, m_station.get(), [this] { m_station->NextTrack(false); });
    {
        QToolButton* b = m_mainF->findChild<QToolButton*>(u"ToolButton3"_s);
        b->setEnabled(true);
        connect(b, &QToolButton::clicked, m_station.get(), &StationController::switchToSelected);
    }
    action("t1")->setEnabled(true);
    connect(action("t1"), &QAction::triggered, m_station.get(), &StationController::switchToSelected);
    connect(m_mainF->findChild<QAbstractItemView*>(u"PlayList"_s), &QAbstractItemView::doubleClicked, this, [this] {
        // Item 1 switches the station; item 0, pre-listening, arrives with the pre-listen player.
        if (m_options.integer(Opt::cbPlayListActionDblClick) == 1)
            m_station->switchToSelected();
    });

    action("N11")->setEnabled(true);
    connect(action("N11"), &QAction::triggered, this, [this] {
        m_clientsF->show();
        m_clientsF->raise();
    });
    connect(action("miRadioURL"), &QAction::triggered, this, [this] {
        if (m_vars.StationURL.isEmpty()) {
            m_prompt.message(u"Marvolin"_s, u"Радио не запущено."_s, Prompt::Icon::Information);
            return;
        }
        QGuiApplication::clipboard()->setText(m_vars.StationURL);
        m_prompt.message(u"Marvolin"_s, u"Ссылка \""_s + m_vars.StationURL + u"\" скопирована в буфер обмена."_s,
                         Prompt::Icon::Information);
    });
    connect(m_station.get(), &StationController::radioUrlEnabled, action("miRadioURL"), &QAction::setEnabled);

    connect(m_station.get(), &StationController::ShowNowPlaying, this, &Application::showNowPlaying);
    connect(&m_playlist, &PlaylistCommands::ShowNowPlaying, this, &Application::showNowPlaying);
    connect(m_station.get(), &StationController::statusPicture, m_nowPlaying, &NowPlayingDisplay::setStatusPicture);
    connect(m_listeners.get(), &ListenerMonitor::statusPicture, m_nowPlaying, &NowPlayingDisplay::setStatusPicture);
    connect(m_station.get(), &StationController::stopped, m_nowPlaying, &NowPlayingDisplay::showStopped);
    connect(m_station.get(), &StationController::trackFailed, this, [this](const QString& text) {
        if (m_options.flag(Opt::chShowBaloons))
            m_core->trayIcon()->showMessage(u"Marvolin"_s, text.left(255), QSystemTrayIcon::Warning, 6000);
    });
    connect(m_listeners.get(), &ListenerMonitor::updated, this, [this] {
        m_mainF->statusPanels()->setPanelText(2, u"Слушателей: "_s + QString::number(m_listeners->listeners().size()));
    });
    bassObj->OnPlay = [this](TBassSimple* p) {
        m_nowPlaying->setLength(static_cast<int>(std::lround(p->SecondsLength())));
    };
    bassObj->OnReady = [this](TBassSimple* p) {
        m_nowPlaying->setFormatPictures(p->kbps(), static_cast<int>(std::lround(p->kHz() / 1000.0)));
    };
    connect(m_mainF->findChild<ClickableLabel*>(u"pCurFilePosition"_s), &ClickableLabel::clicked, this, [this] {
        m_vars.PositionDisplayMode = (m_vars.PositionDisplayMode + 1) % 4;
        m_nowPlaying->setPosition(
            PositionText(m_vars.PositionDisplayMode, bassObj->SecondsPosition(), bassObj->SecondsLength()),
            static_cast<int>(std::lround(bassObj->SecondsPosition())));
    });
    connect(m_core->timerWMP(), &QTimer::timeout, this, &Application::refreshStation);
    connect(m_nowPlaying, &NowPlayingDisplay::seekRequested, this,
            [this](int seconds) { bassObj->setSecondsPosition(seconds); });
}

void Application::wireFilters() {
    connect(m_filterF.get(), &FilterForm::presetsChanged, m_libraryPanel, &LibraryPanel::setPresetNames);
    connect(m_filterF.get(), &FilterForm::statusText, m_libraryPanel, &LibraryPanel::setStatusText);
    m_filterF->FillPresetLists();
    connect(m_libraryPanel, &LibraryPanel::presetChosen, this, [this](const QString& name) {
        if (name.isEmpty()) {
            m_filterF->ClearFilterForm();
            m_search.clearPreset(m_libraryPanel->searchText());
            return;
        }
        const auto preset = m_presets.LoadFilterPreset(name);
        if (preset)
            m_filterF->setState(preset->second);
        if (!preset || !m_search.choosePreset(preset->first))
            m_prompt.message(u"Marvolin"_s, u"Задано неверное условие фильтра"_s, Prompt::Icon::Warning);
    });
    connect(m_libraryPanel, &LibraryPanel::filterByCell, this, [this](LibraryField field, const QString& value) {
        if (const auto key = filterKeyOfField(field))
            m_filterF->setValue(*key, value);
        m_filterF->show();
        m_filterF->raise();
    });
}

void Application::showNowPlaying() {
    m_nowPlaying->show(nowPlayingTexts(m_onAir, m_vars.CurrentTrackIndex, *bassObj, m_library, bassServer->Active()));
}

void Application::refreshStation() {
    m_nowPlaying->setPreviewAllowed(bassServer->FStarted);
    if (!bassServer->Active())
        return;
    m_nowPlaying->setPosition(
        PositionText(m_vars.PositionDisplayMode, bassObj->SecondsPosition(), bassObj->SecondsLength()),
        static_cast<int>(std::lround(bassObj->SecondsPosition())));
    ++m_vars.BroadcastSeconds;
    m_mainF->statusPanels()->setPanelText(0, u"Продолжительность вещания: "_s + FormatSeconds(m_vars.BroadcastSeconds));
    const QLocale locale = QLocale::system();
    m_mainF->statusPanels()->setPanelText(1, locale.toString(QTime::currentTime(), QLocale::LongFormat));
}

void Application::applyOption(Opt id) {
    if (id == Opt::chUseSkin)
        m_mainF->setSkinEnabled(m_options.flag(Opt::chUseSkin));
    else if (id == Opt::chVPanelAddFiles)
        m_mainF->setAddFilesPanelVisible(m_options.flag(Opt::chVPanelAddFiles));
}
