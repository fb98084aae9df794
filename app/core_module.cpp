/*
 * Builds the tray icon with the main menu as its context menu, gives the notifier a callback that
 * shows balloons through that icon, and creates the two display timers. ShowBalloon trims the
 * texts and passes them to the notifier. A click on a balloon arrives in TrayIconBalloonClick,
 * whether it comes from the tray or from the notifier. announceUpdate sets the shared BalloonTag
 * and the home page address, so a later balloon click opens the download page.
 */
#include "app/core_module.h"

#include <QDesktopServices>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

#include "app/app_constants.h"
#include "app/app_icon.h"
#include "services/options.h"
#include "station/desktop_notifier.h"
#include "station/station_vars.h"

using namespace Qt::StringLiterals;

namespace {

// Maps a balloon kind to the tray's icon. None, and any value not listed, falls through to NoIcon.
QSystemTrayIcon::MessageIcon balloonIcon(BalloonKind kind) {
    switch (kind) {
        case BalloonKind::Error:
            return QSystemTrayIcon::Critical;
        case BalloonKind::Information:
            return QSystemTrayIcon::Information;
        case BalloonKind::None:
            break;
    }
    return QSystemTrayIcon::NoIcon;
}

}  // namespace

CoreModule::CoreModule(StationVars& vars, Options& options, DesktopNotifier& notifier, QMenu* mainMenu, QObject* parent)
    : QObject(parent),
      m_vars(vars),
      m_options(options),
      m_notifier(notifier),
      m_homePageUrl(QString::fromLatin1(HomePageURL)) {
    setObjectName(u"Core"_s);

    // The tray icon is a child of the module and is deleted with it.
    m_tray = new QSystemTrayIcon(appIcon(), this);
    m_tray->setObjectName(u"TrayIcon"_s);
    m_tray->setToolTip(QString::fromLatin1(AppName));
    m_tray->setContextMenu(mainMenu);
    connect(m_tray, &QSystemTrayIcon::messageClicked, this, &CoreModule::TrayIconBalloonClick);
    // The icon is shown only if a tray exists at construction. A hidden icon makes the balloon
    // callback report false.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->show();
    // The callback answers whether it showed the balloon: false when the icon is hidden or no tray
    // is available, true after showMessage.
    m_notifier.setTray([this](const QString& title, const QString& text, BalloonKind kind, int milliseconds) {
        if (!m_tray->isVisible() || !QSystemTrayIcon::isSystemTrayAvailable())
            return false;
        m_tray->showMessage(title, text, balloonIcon(kind), milliseconds);
        return true;
    });
    // Clicks reported by the notifier go to the same handler as clicks on tray balloons.
    connect(&m_notifier, &DesktopNotifier::clicked, this, &CoreModule::TrayIconBalloonClick);

    m_timerWMP = new QTimer(this);
    m_timerWMP->setObjectName(u"TimerWMP"_s);
    // The WMP timer ticks once a second from construction. The channels timer below, at 30 ms, is
    // left stopped.
    m_timerWMP->setInterval(1000);
    m_timerWMP->start();

    m_timerChannels = new QTimer(this);
    m_timerChannels->setObjectName(u"TimerChannels"_s);
    m_timerChannels->setInterval(30);
}

CoreModule::~CoreModule() {
    // The callback captures this, so it is cleared before the module and its tray go away.
    m_notifier.setTray({});
    m_tray->hide();
}

void CoreModule::ShowBalloon(const QString& title, const QString& text, BalloonKind kind, int milliseconds) {
    if (!m_options.flag(Opt::chShowBaloons))
        return;
    // With chShowBaloons off, neither the notifier nor the signal is reached. Example: an
    // 80-character title reaches both as its first 63 characters.
    m_notifier.notify(title.left(63), text.left(255), kind, milliseconds);
    Q_EMIT balloonShown(title.left(63), text.left(255), kind);
}

void CoreModule::announceUpdate(const QString& downloadPage) {
    // TrayIconBalloonClick checks this tag. The page stored here replaces the home page for the
    // menu command too.
    m_vars.BalloonTag = u"UPDATE"_s;
    m_homePageUrl = downloadPage;
}

void CoreModule::openHomePage() {
    // Only web addresses are handed to the browser.
    const QUrl url(m_homePageUrl);
    // Any other scheme is ignored without a message, as is a string that parses to an empty
    // scheme.
    if (url.scheme() == u"http"_s || url.scheme() == u"https"_s)
        QDesktopServices::openUrl(url);
}

void CoreModule::TrayIconBalloonClick() {
    // With any other tag, a click does nothing.
    if (m_vars.BalloonTag == u"UPDATE"_s)
        openHomePage();
}
