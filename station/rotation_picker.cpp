#include "station/rotation_picker.h"

#include <array>
#include <limits>
#include <utility>

#include "station/artist_credit.h"
#include "station/play_history.h"

namespace {

constexpr qint64 kNever = std::numeric_limits<qint64>::min();

// Draws one index with chances in proportion to the weights.
template <typename Weights>
size_t drawWeighted(const std::vector<size_t>& indices, Weights weightOf, std::mt19937& random) {
    double total = 0;
    for (const size_t i : indices)
        total += weightOf(i);
    double point = std::uniform_real_distribution<double>(0, total)(random);
    for (const size_t i : indices) {
        point -= weightOf(i);
        if (point < 0)
            return i;
    }
    return indices.back();
}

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

    // A window is kept when the last airing started at least its length before `at`. A track belongs to the
    // class of the rules it keeps (both: by when it was heard; the title rule only: by when its artist was, then
    // it), and every track to the last class, where no rule is kept (by when it was heard).
    const qint64 artistLatest = at - windows.artistSeconds;
    const qint64 titleLatest = at - windows.titleSeconds;
    using Key = std::pair<qint64, qint64>;
    constexpr std::array kClasses{Kept::BothRules, Kept::TitleRuleOnly, Kept::None};
    auto keyIn = [&](size_t i, Kept kept) -> std::optional<Key> {
        const qint64 track = m_trackHeard[static_cast<size_t>(m_trackOf[i])];
        if (kept == Kept::None)
            return Key{track, 0};
        if (track > titleLatest)
            return std::nullopt;
        const qint64 artist = artistHeard(i);
        if (kept == Kept::BothRules)
            return artist <= artistLatest ? std::optional(Key{track, 0}) : std::nullopt;
        return artist > artistLatest ? std::optional(Key{artist, track}) : std::nullopt;
    };
    // One pass finds each class's best key, a second gathers the best class's ties for one weighted draw: one
    // random number per choice, not one per track.
    std::array<std::optional<Key>, kClasses.size()> best;
    for (size_t i = 0; i < m_tracks.size(); ++i)
        if (!m_excluded[i])
            for (size_t c = 0; c < kClasses.size(); ++c)
                if (const auto key = keyIn(i, kClasses[c]); key && (!best[c] || *key < *best[c]))
                    best[c] = key;
    std::optional<Pick> chosen;
    for (size_t c = 0; c < kClasses.size() && !chosen; ++c) {
        if (!best[c])
            continue;
        std::vector<size_t> ties;
        for (size_t i = 0; i < m_tracks.size(); ++i)
            if (!m_excluded[i] && keyIn(i, kClasses[c]) == best[c])
                ties.push_back(i);
        const auto weight = [this](size_t i) { return 1.0 + std::max(0.0, m_tracks[i].rate); };
        chosen = Pick{drawWeighted(ties, weight, random), kClasses[c]};
    }

    if (!ahead.empty()) {
        m_artistHeard = artistsBefore;
        m_trackHeard = tracksBefore;
    }
    return chosen;
}
