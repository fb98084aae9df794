#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <random>
#include <span>
#include <vector>

// A track the auto-fill may choose.
struct PoolTrack {
    qint64 id = 0;
    QString file;
    QString artist;
    QString title;
    int seconds = 0;
    double rate = 0;
};

// Chooses the next track of a pool by the rotation rules. Among the tracks whose artists (each one a credit names)
// and whose title were not heard within their windows, the one heard longest ago wins, never heard first; ties
// are drawn at random, a higher rating weighing more. When none qualifies the title rule is kept and the track
// whose artist was heard longest ago wins; when the title rule cannot be kept either, the track heard longest ago.
// Last-heard times live in arrays indexed by numbers given to artists and tracks when the pool is set, so one
// choice is a single pass over the pool without lookups by name. Times are seconds since the epoch.
class RotationPicker {
public:
    struct Windows {
        qint64 artistSeconds = 0;
        qint64 titleSeconds = 0;
    };
    // An entry already queued ahead, and when it is expected to start.
    struct Queued {
        QString artist;
        QString title;
        qint64 at = 0;
    };
    enum class Kept {
        BothRules,
        TitleRuleOnly,
        None,
    };
    struct Pick {
        size_t index = 0;
        Kept kept = Kept::BothRules;
    };

    // The pool and when its artists and tracks were last heard (folded artist, PlayHistory::trackKey).
    void setPool(std::vector<PoolTrack> tracks, const QHash<QString, qint64>& artistsHeard,
                 const QHash<QString, qint64>& tracksHeard);
    const std::vector<PoolTrack>& tracks() const { return m_tracks; }

    // A track went to air at `at`.
    void heard(const QString& artist, const QString& title, qint64 at);
    // Leaves a track out of every later choice (its file is missing or does not play).
    void exclude(size_t index);

    // The track to start at `at`, after `ahead`; none when every track is left out.
    std::optional<Pick> pick(qint64 at, Windows windows, std::span<const Queued> ahead, std::mt19937& random);

private:
    int artistNumber(const QString& folded);
    // The artists' most recent airing.
    qint64 artistHeard(size_t track) const;

    std::vector<PoolTrack> m_tracks;
    std::vector<int> m_trackOf;           // track → its number for the title rule
    std::vector<int> m_artistStart;       // track → its first artist in m_artistsOf; one more entry at the end
    std::vector<int> m_artistsOf;         // artist numbers, track after track
    std::vector<qint64> m_artistHeard;    // by artist number
    std::vector<qint64> m_trackHeard;     // by track number
    std::vector<bool> m_excluded;         // by track
    QHash<QString, int> m_artistNumbers;  // folded artist → number
    QHash<QString, int> m_trackNumbers;   // track key → number
};
