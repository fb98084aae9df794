#pragma once

#include <QHash>
#include <QString>

#include <utility>
#include <vector>

#include "station/artist_credit.h"
#include "station/play_history.h"

// Checks airings against the rotation rules, independently of the auto-fill: an airing whose artist or title came
// back inside its window is a violation when some track of the library kept both windows at that moment.
struct RotationAudit {
    int violations = 0;  // rules broken although they could be kept
    int bent = 0;        // rules broken because no track could keep them

    static RotationAudit of(const std::vector<HistoryRow>& oldestFirst,
                            const std::vector<std::pair<QString, QString>>& library, qint64 artistSeconds,
                            qint64 titleSeconds) {
        RotationAudit audit;
        QHash<QString, qint64> artists;
        QHash<QString, qint64> titles;
        const auto keeps = [&](const QString& artist, const QString& title, qint64 at) {
            if (const auto t = titles.constFind(PlayHistory::trackKey(artist, title));
                t != titles.constEnd() && at - *t < titleSeconds)
                return false;
            for (const QString& name : creditedArtists(artist))
                if (const auto a = artists.constFind(name); a != artists.constEnd() && at - *a < artistSeconds)
                    return false;
            return true;
        };
        for (const HistoryRow& row : oldestFirst) {
            const qint64 at = row.started.toSecsSinceEpoch();
            if (!keeps(row.artist, row.title, at)) {
                bool couldKeep = false;
                for (const auto& [artist, title] : library)
                    if ((couldKeep = keeps(artist, title, at)))
                        break;
                ++(couldKeep ? audit.violations : audit.bent);
            }
            titles[PlayHistory::trackKey(row.artist, row.title)] = at;
            for (const QString& name : creditedArtists(row.artist))
                artists[name] = at;
        }
        return audit;
    }
};
