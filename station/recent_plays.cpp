/*
 * Keeps the latest airings newest first, dropping the oldest once more than kKept are held.
 */
#include "station/recent_plays.h"

#include <algorithm>

void RecentPlays::record(const QString& artist, const QString& title, const QDateTime& start) {
    m_plays.push_front({artist, title, start});
    if (m_plays.size() > kKept)
        m_plays.pop_back();
}

std::vector<RecentPlay> RecentPlays::recent(int count) const {
    // The count is clamped: below 0 gives none, above the number held gives all.
    const auto n = static_cast<size_t>(std::clamp(count, 0, static_cast<int>(m_plays.size())));
    return {m_plays.begin(), m_plays.begin() + static_cast<std::ptrdiff_t>(n)};
}
