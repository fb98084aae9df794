#pragma once

#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;
class QTimer;
struct StationVars;

// The program's shared non-visual parts: the tray icon with the main menu, and the display timers.
class CoreModule : public QObject {
    Q_OBJECT
public:
    CoreModule(StationVars& vars, QMenu* mainMenu, QObject* parent = nullptr);
    ~CoreModule() override;

    QSystemTrayIcon* trayIcon() const { return m_tray; }
    QTimer* timerWMP() const { return m_timerWMP; }
    QTimer* timerChannels() const { return m_timerChannels; }

    // Address opened by the home page command and by a click on an update balloon.
    QString homePageUrl() const { return m_homePageUrl; }
    void setHomePageUrl(const QString& url) { m_homePageUrl = url; }

    // A click on the tray balloon: an announced update opens the home page.
    void TrayIconBalloonClick();

private:
    StationVars& m_vars;
    QSystemTrayIcon* m_tray = nullptr;
    QTimer* m_timerWMP = nullptr;
    QTimer* m_timerChannels = nullptr;
    QString m_homePageUrl;
};
