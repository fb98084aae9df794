#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <random>

#include "station/air_clock.h"
#include "station/playlist_entry.h"
#include "station/rotation_picker.h"

class EventLog;
class FilterPresets;
class LibraryTable;
class OnAirList;
class Options;
class PlayHistory;
struct HistoryRow;

// Auto-fill: while it is on (`chAutoFill`) and the list plays in order, it appends tracks from its pool (the whole
// library or one filter preset) whenever fewer than `eAutoFillAhead` entries follow the one on air, chosen by the
// rotation rules (`eArtistSeparation`, `eTitleSeparation`) over the play history and the entries already queued.
// Missing and unplayable files are left out and logged; a choice that had to bend the rules is logged once an
// hour. Its entries are marked as auto-filled. GUI thread.
class AutoFill : public QObject {
    Q_OBJECT
public:
    // Missing files tried for one choice at most.
    static constexpr int kMissingTries = 64;

    struct Parts {
        OnAirList& list;
        LibraryTable& library;
        FilterPresets& presets;
        Options& options;
        PlayHistory& history;
        EventLog& log;
    };

    // The pool item that stands for the whole library.
    static QString wholeLibrary();

    AutoFill(const Parts& parts, AirClock clock, QObject* parent = nullptr);

    // Whether it fills: switched on, and the list plays in order.
    bool active() const;
    // The pool choices for `cbAutoFillPool`: the whole library, then the presets.
    QStringList poolChoices() const;
    // Appends until enough entries follow the one on air, as far as the pool has playable tracks.
    void topUp();
    // One track of a filter preset by the same rules, to start after the entry on air (a scheduled pick, whether
    // auto-fill is on or not); none when the preset has no playable track.
    std::optional<PlaylistEntry> pickFromPreset(const QString& preset);
    // A file of the list could not be played: it is not chosen again.
    void unplayable(const QString& file);
    // Makes the random choices repeatable (tests, benchmark).
    void seed(unsigned value) { m_random.seed(value); }

private:
    void loadPool();
    // The playable tracks of a pool (the whole library or a preset's name).
    std::vector<PoolTrack> poolTracks(const QString& pool) const;
    // When the entry on air ends, in seconds since the epoch.
    qint64 onAirEnds() const;
    // The next track of `picker` (holding `pool`), or none when it has no playable track; bent rules are logged.
    std::optional<size_t> choose(RotationPicker& picker, const QString& pool, qint64 at,
                                 std::span<const RotationPicker::Queued> ahead);
    // A line of the log at most once an hour (its kind), on the air's clock.
    void logHourly(std::optional<QDateTime>& last, const QString& text, bool error);

    Parts m_parts;
    AirClock m_clock;
    RotationPicker m_picker;
    bool m_poolStale = true;
    QSet<QString> m_leftOut;  // missing or unplayable files, never chosen again this run
    std::mt19937 m_random{std::random_device{}()};
    std::optional<QDateTime> m_relaxedLogged;
    std::optional<QDateTime> m_emptyLogged;
    bool m_filling = false;
};
