#pragma once

#include <QDateTime>
#include <QString>

#include <deque>
#include <vector>

// One track that went on air, and when.
struct RecentPlay {
    QString artist;
    QString title;
    QDateTime start;
};

// The tracks this run put on air, newest first, as many as the listener page shows. GUI thread.
class RecentPlays {
public:
    static constexpr int kKept = 10;

    void record(const QString& artist, const QString& title, const QDateTime& start);
    // The newest `count` tracks, newest first.
    std::vector<RecentPlay> recent(int count) const;

private:
    std::deque<RecentPlay> m_plays;  // newest first
};
