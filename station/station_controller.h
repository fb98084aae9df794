#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <tuple>

#include "audio/audio_result.h"
#include "audio/bass_simple_server.h"
#include "station/fallback_source.h"
#include "station/on_air_marker.h"
#include "station/playlist_entry.h"
#include "station/station_picture.h"

class EventLog;
class LibraryTable;
class ListenerMonitor;
class OnAirList;
class Options;
class Prompt;
class SiteReporter;
class TBassSimple;
struct StationVars;

// The station on air: plays the on-air list entry after entry in one of the two play modes, counts rotations,
// keeps "TranslationList.txt" in the remove-previous mode, reports each track, and starts and stops the stream.
// While the station is on air a track that cannot be played never waits behind a message box: the error is
// logged and announced, and the next entry follows. When the list has nothing to give (every entry failed, the
// list ran out, dead air three times in a row) the fallback folder plays until the operator adds or picks an
// entry; without one the stream carries the quiet tone. GUI thread.
class StationController : public QObject {
    Q_OBJECT
public:
    struct Parts {
        OnAirList& list;
        LibraryTable& library;
        StationVars& vars;
        EventLog& log;
        Prompt& prompt;
        Options& options;
        TBassSimple& player;
        TBassSimpleServer& server;
        SiteReporter& site;
        ListenerMonitor& listeners;
    };

    StationController(const Parts& parts, const QString& appPath, QObject* parent = nullptr);

    void StartStation();
    void PauseStation();
    void StopStation();
    // The program is about to close: on air the air is stopped first. With `ask` the operator is asked first, as
    // for a stop (the same option silences both questions); false keeps the program open.
    bool stopForQuit(bool ask);
    void SwitchTrack(int index);
    void NextTrack(bool force);
    void PrevTrack();
    // "Переключить трек эфира на выбранный".
    void switchToSelected();
    // A double-click on an on-air entry: what the operator's option says (0 pre-listens, 1 switches).
    void entryActivated();
    // "Ссылка на радиопоток": the stream's address to the clipboard, or word that the radio is off.
    void copyRadioUrl();
    // The entry on air and the listener count to the web site ("Обновить" in the on-air list).
    void reportOnAir();

    // The settings just saved, brought to the air while it is on: the stream's name, the encoder's bit rate, the
    // relay and the site reports at once and without dropping a listener. A new address or port waits for the
    // next start, and the operator is told so.
    void applySavedSettings();

    // Goes on air at program start: on the entry a crash left on air, else on the saved list's entry. An empty
    // list is logged, not asked about: nobody may be at the desk.
    void startOnAirAtLaunch();
    // The peak level of the track on air in dBFS, for the silence watch; none while no track plays on air.
    std::optional<double> levelOnAir() const;
    // The track on air has been silent for `seconds`: logged, told, and the next entry (or the fallback) follows.
    void silenceOnAir(int seconds);
    // The one place the station turns to when the list has nothing to give: the fallback folder plays instead of
    // the quiet tone. False when no folder is set or nothing in it plays.
    bool playFallback(const QString& reason);
    bool onFallback() const { return m_onFallback; }
    FallbackSource& fallback() { return m_fallback; }

    bool onAir() const { return m_onAir; }
    // The air stops, without a question, when the track on air ends; cleared by that stop or by any stop.
    void setStopAfterTrack(bool on) { m_stopAfterTrack = on && m_onAir; }
    bool stopAfterTrack() const { return m_stopAfterTrack; }
    // On air, but the stream is down until its encoder is started again.
    bool streamInterrupted() const;

Q_SIGNALS:
    void ShowNowPlaying();
    void statusPicture(StationPicture picture);
    void radioUrlEnabled(bool enabled);
    // The station stopped: the panel shows "STOPPED" and the meters fall to 0.
    void stopped();
    // Something the operator should see at once (a tray balloon): a track that could not be played on air, a
    // stream that went off the air.
    void alert(const QString& text);
    // Something the operator should know, in a tray balloon where balloons are on.
    void notice(const QString& text);
    // The stream went off the air or came back (the encoder died, or was started again).
    void streamStateChanged();
    // A track was handed to the player and it plays or is paused: the level bar draws.
    void trackStarted();
    void clipboardText(const QString& text);
    // A double-click asks to hear the selected entry privately.
    void previewRequested(const QString& path);
    // The fallback folder took over the air, or gave it back to the list.
    void fallbackChanged(bool active);
    // The station is about to start or to go to the next entry: what plays next may still be added to the list.
    void aboutToAdvance();
    // An entry went to air; `fileId` is its library row, 0 where it has none.
    void trackAired(const PlaylistEntry& entry, qint64 fileId);
    // A file of the list could not be played.
    void trackUnplayable(const QString& file);
    // The entry after the one on air has no loudness figure yet: its library row is wanted measured before its
    // turn.
    void loudnessWanted(qint64 id, const QString& path);

private:
    bool removePreviousMode() const;
    // What the stream would be started with now.
    TBassSimpleServer::Settings serverSettings() const;
    // The site's address and what it is told, to see whether a save changed them.
    using SiteReportSettings = std::tuple<QString, bool, bool>;
    SiteReportSettings siteReportSettings() const;
    void stopAir();
    // On air a failure is logged and told in a balloon, never in a box that waits for a click.
    void reportFailure(const AudioResult& failure);
    // Counts an entry that failed on air, told in a balloon or only logged; false once every entry has failed in
    // a row, when the station stops advancing.
    bool skipFailure(const AudioResult& failure, bool tell);
    // Every entry has failed in a row: the fallback, or the quiet tone.
    void listExhausted();
    // Plays the fallback folder's next file that plays; false when none does.
    bool playFallbackFile();
    void leaveFallback();
    // A track ended by itself.
    void trackEnded();
    // Entries were added while the fallback plays: the first of them goes on air.
    void entriesAdded(int first);
    // A web address that failed after it was put on air: skipped on air, shown off air.
    void streamFailed(const AudioResult& failure);
    // Puts one entry on air; a failure says why it cannot be heard.
    AudioResult playEntry(int index);
    void moveToTopAndRecord(int& index);
    void askLoudnessOfNext(int index);

    static constexpr int kSilentSkipsToFallback = 3;

    Parts m_parts;
    QString m_translationList;
    bool m_onAir = false;
    bool m_stopAfterTrack = false;
    int m_failuresInRow = 0;
    int m_silentSkips = 0;  // dead-air skips in a row
    bool m_onFallback = false;
    bool m_switching = false;  // entries the switch itself moves are no operator's additions
    FallbackSource m_fallback;
    OnAirMarker m_marker;
    SiteReportSettings m_siteReportSettings;  // as the air last used them
};
