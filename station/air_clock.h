#pragma once

#include <QDateTime>

#include <functional>

// The clock of every timed decision on air (history, rotation rules, their log); tests run it fast.
using AirClock = std::function<QDateTime()>;

inline AirClock systemAirClock() {
    return [] { return QDateTime::currentDateTimeUtc(); };
}
