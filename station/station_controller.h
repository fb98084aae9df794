#pragma once

#include <QObject>
#include <QString>

class EventLog;
class LibraryTable;
class ListenerMonitor;
class OnAirList;
class Options;
class Prompt;
class SiteReporter;
class TBassSimple;
class TBassSimpleServer;
struct StationVars;

// The station on air: plays the on-air list entry after entry in one of the two play modes, counts rotations,
// keeps "TranslationList.txt" in the remove-previous mode, reports each track, and starts and stops the stream.
// While the station is on air a track that cannot be played never waits behind a message box: the error is
// logged and announced, and the next entry follows; after every entry has failed in a row it stops advancing
// and the stream carries the quiet tone. GUI thread.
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

    StationController(const Parts& parts, QString appPath, QObject* parent = nullptr);

    void StartStation();
    void PauseStation();
    void StopStation();
    void SwitchTrack(int index);
    void NextTrack(bool force);
    void PrevTrack();
    // "Переключить трек эфира на выбранный".
    void switchToSelected();
    // A double-click on an on-air entry: what the operator's option says (1 switches; 0, pre-listening, arrives
    // with the pre-listen player).
    void entryActivated();
    // "Ссылка на радиопоток": the stream's address to the clipboard, or word that the radio is off.
    void copyRadioUrl();

    bool onAir() const { return m_onAir; }

Q_SIGNALS:
    void ShowNowPlaying();
    // 0 on air, 1 paused, 2 stopped.
    void statusPicture(int index);
    void radioUrlEnabled(bool enabled);
    // The station stopped: the panel shows "STOPPED" and the meters fall to 0.
    void stopped();
    // A track was handed to the player and it plays or is paused: the level bar draws.
    void trackStarted();
    // A track could not be played on air (for a tray balloon).
    void trackFailed(const QString& text);
    void clipboardText(const QString& text);

private:
    bool removePreviousMode() const;
    void moveToTopAndRecord(int& index);

    Parts m_parts;
    QString m_translationList;
    bool m_onAir = false;
    int m_failuresInRow = 0;
    QString m_lastError;
};
