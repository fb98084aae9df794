#pragma once

#include <QObject>
#include <QString>

#include "services/update_check.h"

class DesktopNotifier;
class Options;
class QMenu;
class QSystemTrayIcon;
class QTimer;
struct StationVars;

// The program's shared non-visual parts: the tray icon with the main menu, the balloons (through the notifier: the
// tray where there is one, else the desktop's notifications), the home page, and the display timers.
class CoreModule : public QObject {
    Q_OBJECT
public:
    CoreModule(StationVars& vars, Options& options, DesktopNotifier& notifier, QMenu* mainMenu,
               QObject* parent = nullptr);
    ~CoreModule() override;

    QSystemTrayIcon* trayIcon() const { return m_tray; }
    QTimer* timerWMP() const { return m_timerWMP; }
    QTimer* timerChannels() const { return m_timerChannels; }

    // Address opened by the home page command and by a click on an update balloon.
    QString homePageUrl() const { return m_homePageUrl; }

    // A balloon, when the operator wants balloons: beside the tray icon, or from the desktop where there is no
    // tray; at most 63 characters of the title and 255 of the text.
    void ShowBalloon(const QString& title, const QString& text, BalloonKind kind, int milliseconds);
    // A newer build was announced: its page becomes the home page and a balloon click opens it.
    void announceUpdate(const QString& downloadPage);
    // "Домашняя страница": the home page in the desktop's browser.
    void openHomePage();
    // A click on the tray balloon: an announced update opens the home page.
    void TrayIconBalloonClick();

Q_SIGNALS:
    // A balloon went to the tray (for tests and diagnostics).
    void balloonShown(const QString& title, const QString& text, BalloonKind kind);

private:
    StationVars& m_vars;
    Options& m_options;
    DesktopNotifier& m_notifier;
    QSystemTrayIcon* m_tray = nullptr;
    QTimer* m_timerWMP = nullptr;
    QTimer* m_timerChannels = nullptr;
    QString m_homePageUrl;
};
