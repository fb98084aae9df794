/*
 * Exposes the station to the session bus as an MPRIS media player. The two adaptors made in the
 * constructor publish the root and player interfaces, and they read status, track metadata and
 * position back from this service. Their command slots call play, pause and the rest, which queue
 * the station call through later() so it runs after the bus call has returned. announce pushes a
 * PropertiesChanged signal whenever the controller reports a new track, a new status picture or a
 * stop. Registration, signal connections and unregistering all hinge on the bus being connected at
 * construction.
 */
#include "station/mpris_service.h"

#include <QDBusMessage>
#include <QUrl>

#include <cmath>

#include "audio/bass_simple.h"
#include "station/on_air_list.h"
#include "station/station_controller.h"

using namespace Qt::StringLiterals;

namespace {
const auto kObjectPath = u"/org/mpris/MediaPlayer2"_s;
}

MprisService::MprisService(StationController& station, TBassSimple& player, OnAirList& list, QDBusConnection bus,
                           QObject* parent)
    : QObject(parent), m_station(station), m_player(player), m_list(list), m_bus(std::move(bus)) {
    // The adaptors are children of this object and must exist before registerObject, because
    // registration exports the adaptors attached at that moment.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    if (!m_bus.isConnected())
        return;
    // Counts as registered only when both the object path and the bus name succeed; announce and
    // the destructor both rely on this flag.
    m_registered =
        m_bus.registerObject(kObjectPath, this) && m_bus.registerService(u"org.mpris.MediaPlayer2.marvolin"_s);
    // Connections are made only on a connected bus, so without one announce is never triggered.
    connect(&m_station, &StationController::ShowNowPlaying, this, &MprisService::announce);
    connect(&m_station, &StationController::statusPicture, this, &MprisService::announce);
    connect(&m_station, &StationController::stopped, this, &MprisService::announce);
}

MprisService::~MprisService() {
    if (m_registered) {
        m_bus.unregisterService(u"org.mpris.MediaPlayer2.marvolin"_s);
        m_bus.unregisterObject(kObjectPath);
    }
}

QString MprisService::playbackStatus() const {
    // An interrupted stream reports "Stopped" even while the station is on air.
    if (!m_station.onAir() || m_station.streamInterrupted())
        return u"Stopped"_s;
    return m_player.Status() == PlayerStatus::Paused ? u"Paused"_s : u"Playing"_s;
}

QVariantMap MprisService::metadata() const {
    const int k = m_list.currentIndex();
    // Off air, or with the current index outside the list, the map is empty, which MPRIS reads as
    // no track.
    if (!m_station.onAir() || k < 0 || k >= m_list.count())
        return {};
    const PlaylistEntry& entry = m_list.at(k);
    const AirNames names = airNames(entry);
    // Track ids are built from the list index, e.g. index 3 gives "/org/marvolin/track/3". The
    // length is in microseconds, so a 245-second entry gives 245000000. The artist goes out as a
    // list, empty when there is no artist.
    return {{u"mpris:trackid"_s, QVariant::fromValue(QDBusObjectPath(u"/org/marvolin/track/"_s + QString::number(k)))},
            {u"mpris:length"_s, static_cast<qlonglong>(entry.seconds()) * 1000000},
            {u"xesam:artist"_s, names.artist.isEmpty() ? QStringList() : QStringList{names.artist}},
            {u"xesam:title"_s, names.title},
            {u"xesam:url"_s, QUrl::fromLocalFile(entry.file).toString()}};
}

void MprisService::announce() {
    if (!m_registered)
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(kObjectPath, u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s);
    // Arguments follow the PropertiesChanged signature: interface name, changed properties, then
    // an empty list of invalidated names.
    signal << u"org.mpris.MediaPlayer2.Player"_s
           << QVariantMap{{u"PlaybackStatus"_s, playbackStatus()}, {u"Metadata"_s, metadata()}} << QStringList();
    m_bus.send(signal);
}

qlonglong MprisService::positionMicroseconds() const {
    // Seconds are scaled and rounded, e.g. 12.5 s gives 12500000.
    return m_station.onAir() ? std::llround(m_player.SecondsPosition() * 1e6) : 0;
}

void MprisService::later(std::function<void()> command) {
    // A queued invocation runs the command on a later pass of the event loop, after the D-Bus call
    // has already been answered.
    QMetaObject::invokeMethod(this, std::move(command), Qt::QueuedConnection);
}

void MprisService::play() {
    later([this] {
        // PauseStation is called here to resume a paused station, just as playPause calls it in
        // either state.
        if (!m_station.onAir())
            m_station.StartStation();
        else if (m_player.Status() == PlayerStatus::Paused)
            m_station.PauseStation();
    });
}

void MprisService::pause() {
    later([this] {
        // Only a playing station is paused, so a second Pause does not resume it.
        if (m_station.onAir() && m_player.Status() == PlayerStatus::Playing)
            m_station.PauseStation();
    });
}

void MprisService::playPause() {
    later([this] {
        if (m_station.onAir())
            m_station.PauseStation();
        else
            m_station.StartStation();
    });
}

void MprisService::stop() {
    later([this] {
        if (m_station.onAir())
            m_station.StopStation();
    });
}

void MprisService::next() {
    later([this] { m_station.NextTrack(false); });
}

void MprisService::previous() {
    later([this] { m_station.PrevTrack(); });
}
