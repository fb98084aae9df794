/*
 * Formats durations as text: whole seconds as minutes and seconds, and play time rounded to the
 * second, with hours once it reaches an hour.
 */
#include "services/time_format.h"

#include <cmath>

QString FormatSeconds(qint64 seconds) {
    return QString::asprintf("%lld:%02lld", seconds / 60, seconds % 60);
}

QString FormatPlayTime(double seconds) {
    const auto s = static_cast<long long>(std::nearbyint(seconds));  // halves to even
    if (s / 60 >= 60)
        return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
    return QString::asprintf("%02lld:%02lld", s / 60, s % 60);
}
