#include "app/application.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include "app/app_icon.h"
#include "app/core_module.h"
#include "app/main_form.h"
#include "app/app_constants.h"
#include "audio/simple_ip_info.h"
#include "audio/ui/volume_panel.h"
#include "library/ui/library_panel.h"
#include "services/ui/clickable_label.h"
#include "station/ui/on_air_panel.h"
#include "services/ui/logs_form.h"
#include "services/ui/settings_form.h"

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
      m_playlist(m_onAir, m_library, m_vars, m_log, m_prompt, m_options) {
    auto* libraryPanel = new LibraryPanel(m_library, m_importJob, m_prompt);
    connect(libraryPanel, &LibraryPanel::addToAirRequested, &m_playlist, &PlaylistCommands::addCurrentRecord);
    connect(libraryPanel, &LibraryPanel::insertToAirRequested, &m_playlist, &PlaylistCommands::insertCurrentRecord);
    connect(libraryPanel, &LibraryPanel::addAllToAirRequested, &m_playlist, &PlaylistCommands::addAllToAir);
    // The main window's creation: the library opens, then the player and its equalizer come into being.
    m_library.OpenLibrary();
    bassObj = std::make_unique<TBassSimpleFX>(m_audio, m_prompt);
    bassServer = std::make_unique<TBassSimpleServer>(m_audio, m_prompt);
    m_mainF = std::make_unique<MainForm>(
        m_vars, MainForm::Areas{new VolumePanel(*bassObj, bassServer->SilentStream.get()), libraryPanel,
                                new OnAirPanel(m_onAir, m_playlist)});
    m_mainF->setWindowIcon(appIcon());
    connect(&m_options, &Options::changed, this, &Application::applyOption);
    applyOption(Opt::chUseSkin);
    applyOption(Opt::chVPanelAddFiles);

    m_settingsF = std::make_unique<SettingsForm>(m_options, m_store, m_prompt, bassServer->Port.toInt(), m_mainF.get());
    m_clientsF = makeWindow(u"ClientsF"_s, u"Слушатели радио"_s);
    m_logsF = std::make_unique<LogsForm>(m_log);
    m_previewF = makeWindow(u"PreviewF"_s, u"Прослушивание"_s);
    m_filterF = makeWindow(u"FilterF"_s, u"Фильтр"_s);
    m_core = std::make_unique<CoreModule>(m_vars, m_mainF->mainMenu());
    m_id3TagsF = makeWindow(u"ID3TagsF"_s, u"ID3"_s);

    wireMainWindow();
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
    bassServer.reset();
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
    if (m_options.flag(Opt::chLoadLastPlaylist) && !m_playlist.SavePlaylist(lastPlaylistPath()))
        m_log.LogError(u"Не удалось сохранить плейлист в файл "_s + lastPlaylistPath());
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

void Application::applyOption(Opt id) {
    if (id == Opt::chUseSkin)
        m_mainF->setSkinEnabled(m_options.flag(Opt::chUseSkin));
    else if (id == Opt::chVPanelAddFiles)
        m_mainF->setAddFilesPanelVisible(m_options.flag(Opt::chVPanelAddFiles));
}
