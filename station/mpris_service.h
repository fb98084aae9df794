#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class OnAirList;
class StationController;
class TBassSimple;

// The station as a media player on the session bus (MPRIS), so that media keys and desktop panels drive it:
// Play starts the station or resumes it, Pause and PlayPause pause, Stop stops, Next and Previous switch. A command
// runs after its call has returned, so a question or message it raises never holds the caller on the bus.
// Without a session bus nothing is registered and the program runs as before. GUI thread.
class MprisService : public QObject {
    Q_OBJECT
public:
    MprisService(StationController& station, TBassSimple& player, OnAirList& list, QDBusConnection bus,
                 QObject* parent = nullptr);
    ~MprisService() override;

    bool registered() const { return m_registered; }

    QString playbackStatus() const;
    QVariantMap metadata() const;
    // Of the track on air, 0 when the station is off.
    qlonglong positionMicroseconds() const;

    // The station changed: desktop panels are told the new status and track.
    void announce();

    void play();
    void pause();
    void playPause();
    void stop();
    void next();
    void previous();

private:
    void later(std::function<void()> command);

    StationController& m_station;
    TBassSimple& m_player;
    OnAirList& m_list;
    QDBusConnection m_bus;
    bool m_registered = false;
};

// org.mpris.MediaPlayer2
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit MprisRootAdaptor(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    QString identity() const { return QStringLiteral("Marvolin"); }
    bool canQuit() const { return false; }
    bool canRaise() const { return false; }
    bool hasTrackList() const { return false; }
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public Q_SLOTS:
    void Raise() {}
    void Quit() {}
};

// org.mpris.MediaPlayer2.Player
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(bool CanGoNext READ yes)
    Q_PROPERTY(bool CanGoPrevious READ yes)
    Q_PROPERTY(bool CanPlay READ yes)
    Q_PROPERTY(bool CanPause READ yes)
    Q_PROPERTY(bool CanSeek READ no)
    Q_PROPERTY(bool CanControl READ yes)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(double Volume READ rate)
    Q_PROPERTY(qlonglong Position READ position)
public:
    explicit MprisPlayerAdaptor(MprisService* service) : QDBusAbstractAdaptor(service), m_service(service) {}
    QString playbackStatus() const { return m_service->playbackStatus(); }
    QVariantMap metadata() const { return m_service->metadata(); }
    bool yes() const { return true; }
    bool no() const { return false; }
    double rate() const { return 1.0; }
    qlonglong position() const { return m_service->positionMicroseconds(); }

public Q_SLOTS:
    void Play() { m_service->play(); }
    void Pause() { m_service->pause(); }
    void PlayPause() { m_service->playPause(); }
    void Stop() { m_service->stop(); }
    void Next() { m_service->next(); }
    void Previous() { m_service->previous(); }

private:
    MprisService* m_service;
};
