#pragma once

#include <QString>

// A duration as minutes (not limited to 59) and two-digit seconds: 59 gives "0:59", 3725 gives "62:05".
QString FormatSeconds(qint64 seconds);

// Minutes and seconds, with hours when needed: 59.5 gives "01:00", 3599.5 gives "1:00:00".
QString FormatPlayTime(double seconds);
