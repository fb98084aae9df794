#include "app/core_module.h"

#include <QDesktopServices>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

#include "app/app_constants.h"
#include "app/app_icon.h"
#include "station/station_vars.h"

using namespace Qt::StringLiterals;

CoreModule::CoreModule(StationVars& vars, QMenu* mainMenu, QObject* parent)
    : QObject(parent), m_vars(vars), m_homePageUrl(QString::fromLatin1(HomePageURL)) {
    setObjectName(u"Core"_s);

    m_tray = new QSystemTrayIcon(appIcon(), this);
    m_tray->setObjectName(u"TrayIcon"_s);
    m_tray->setToolTip(QString::fromLatin1(AppName));
    m_tray->setContextMenu(mainMenu);
    connect(m_tray, &QSystemTrayIcon::messageClicked, this, &CoreModule::TrayIconBalloonClick);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->show();

    m_timerWMP = new QTimer(this);
    m_timerWMP->setObjectName(u"TimerWMP"_s);
    m_timerWMP->setInterval(1000);
    m_timerWMP->start();

    m_timerChannels = new QTimer(this);
    m_timerChannels->setObjectName(u"TimerChannels"_s);
    m_timerChannels->setInterval(30);
}

CoreModule::~CoreModule() {
    m_tray->hide();
}

void CoreModule::TrayIconBalloonClick() {
    if (m_vars.BalloonTag != u"UPDATE"_s)
        return;
    // Only web addresses are handed to the browser.
    const QUrl url(m_homePageUrl);
    if (url.scheme() == u"http"_s || url.scheme() == u"https"_s)
        QDesktopServices::openUrl(url);
}
