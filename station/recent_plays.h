#pragma once

#include <QDateTime>
#include <QString>

// One track that went on air, and when, as the listener page lists it.
struct RecentPlay {
    QString artist;
    QString title;
    QDateTime start;
};

// How many recent tracks the status and the listener page show.
constexpr int kRecentPlaysShown = 10;
