#include "station/rotation_picker.h"

#include <limits>

#include "station/artist_credit.h"
#include "station/play_history.h"

namespace {

constexpr qint64 kNever = std::numeric_limits<qint64>::min();

// Keeps the best candidate by a key, smaller first; equal keys are drawn with chances in proportion to their
// weights, in one pass (weighted reservoir sampling).
template <typename Key>
class BestOf {
public:
    void offer(size_t index, const Key& key, double weight, std::mt19937& random) {
        if (!m_best || key < m_key) {
            m_best = index;
            m_key = key;
            m_weights = weight;
            return;
        }
        if (m_key < key)
            return;
        m_weights += weight;
        if (std::uniform_real_distribution<double>(0, m_weights)(random) < weight)
            m_best = index;
    }
    std::optional<size_t> best() const { return m_best; }

private:
    std::optional<size_t> m_best;
    Key m_key{};
    double m_weights = 0;
};

}  // namespace

int RotationPicker::artistNumber(const QString& folded) {
    const auto found = m_artistNumbers.constFind(folded);
    if (found != m_artistNumbers.constEnd())
        return *found;
    const int number = static_cast<int>(m_artistHeard.size());
    m_artistNumbers.insert(folded, number);
    m_artistHeard.push_back(kNever);
    return number;
}

void RotationPicker::setPool(std::vector<PoolTrack> tracks, const QHash<QString, qint64>& artistsHeard,
                             const QHash<QString, qint64>& tracksHeard) {
    m_tracks = std::move(tracks);
    m_trackOf.clear();
    m_artistStart.clear();
    m_artistsOf.clear();
    m_artistHeard.clear();
    m_trackHeard.clear();
    m_artistNumbers.clear();
    m_trackNumbers.clear();
    m_excluded.assign(m_tracks.size(), false);
    for (const PoolTrack& track : m_tracks) {
        m_artistStart.push_back(static_cast<int>(m_artistsOf.size()));
        for (const QString& artist : creditedArtists(track.artist)) {
            const int number = artistNumber(artist);
            m_artistsOf.push_back(number);
            m_artistHeard[static_cast<size_t>(number)] = artistsHeard.value(artist, kNever);
        }
        const QString key = PlayHistory::trackKey(track.artist, track.title);
        auto found = m_trackNumbers.constFind(key);
        if (found == m_trackNumbers.constEnd()) {
            found = m_trackNumbers.insert(key, static_cast<int>(m_trackHeard.size()));
            m_trackHeard.push_back(tracksHeard.value(key, kNever));
        }
        m_trackOf.push_back(*found);
    }
    m_artistStart.push_back(static_cast<int>(m_artistsOf.size()));
}

void RotationPicker::heard(const QString& artist, const QString& title, qint64 at) {
    for (const QString& name : creditedArtists(artist))
        if (const auto found = m_artistNumbers.constFind(name); found != m_artistNumbers.constEnd())
            m_artistHeard[static_cast<size_t>(*found)] = std::max(m_artistHeard[static_cast<size_t>(*found)], at);
    if (const auto found = m_trackNumbers.constFind(PlayHistory::trackKey(artist, title));
        found != m_trackNumbers.constEnd())
        m_trackHeard[static_cast<size_t>(*found)] = std::max(m_trackHeard[static_cast<size_t>(*found)], at);
}

void RotationPicker::exclude(size_t index) {
    if (index < m_excluded.size())
        m_excluded[index] = true;
}

qint64 RotationPicker::artistHeard(size_t track) const {
    qint64 heard = kNever;
    for (int i = m_artistStart[track]; i < m_artistStart[track + 1]; ++i)
        heard = std::max(heard, m_artistHeard[static_cast<size_t>(m_artistsOf[static_cast<size_t>(i)])]);
    return heard;
}

std::optional<RotationPicker::Pick> RotationPicker::pick(qint64 at, Windows windows, std::span<const Queued> ahead,
                                                         std::mt19937& random) {
    // The entries ahead count as heard when they are to start; the times are put back afterwards.
    const std::vector<qint64> artistsBefore = ahead.empty() ? std::vector<qint64>() : m_artistHeard;
    const std::vector<qint64> tracksBefore = ahead.empty() ? std::vector<qint64>() : m_trackHeard;
    for (const Queued& queued : ahead)
        heard(queued.artist, queued.title, queued.at);

    // A window is kept when the last airing started at least its length before `at`.
    const qint64 artistLatest = at - windows.artistSeconds;
    const qint64 titleLatest = at - windows.titleSeconds;
    BestOf<qint64> both;
    BestOf<std::pair<qint64, qint64>> titleOnly;
    BestOf<qint64> any;
    for (size_t i = 0; i < m_tracks.size(); ++i) {
        if (m_excluded[i])
            continue;
        const double weight = 1.0 + std::max(0.0, m_tracks[i].rate);
        const qint64 trackHeard = m_trackHeard[static_cast<size_t>(m_trackOf[i])];
        any.offer(i, trackHeard, weight, random);
        if (trackHeard > titleLatest)
            continue;
        const qint64 artist = artistHeard(i);
        if (artist <= artistLatest)
            both.offer(i, trackHeard, weight, random);
        else
            titleOnly.offer(i, {artist, trackHeard}, weight, random);
    }

    if (!ahead.empty()) {
        m_artistHeard = artistsBefore;
        m_trackHeard = tracksBefore;
    }
    if (const auto best = both.best())
        return Pick{*best, Kept::BothRules};
    if (const auto best = titleOnly.best())
        return Pick{*best, Kept::TitleRuleOnly};
    if (const auto best = any.best())
        return Pick{*best, Kept::None};
    return std::nullopt;
}
