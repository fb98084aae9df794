/*
 * Converts schedule entries between their fields and the text the schedule file and dialogs use,
 * and checks and describes them. A kind travels as its key from the kKinds table, and a value as
 * text whose form depends on the kind: a two-digit minute, HH:mm, or a plain count. Days travel as
 * a string of weekday digits built from the bit mask. scheduleEntryProblem reuses the value round
 * trip: an entry's value passes only when its own text parses back.
 */
#include "station/schedule_entry.h"

#include <QStringList>
#include <QTime>

using namespace Qt::StringLiterals;

namespace {

struct KindName {
    ScheduleKind kind;
    const char16_t* key;
};
// The one table both directions search: kindKey maps a kind to its key, and kindOfKey matches a
// key against it.
constexpr KindName kKinds[] = {
    {ScheduleKind::EveryTracks, u"EveryTracks"},
    {ScheduleKind::EveryMinutes, u"EveryMinutes"},
    {ScheduleKind::AtMinute, u"AtMinute"},
    {ScheduleKind::AtTime, u"AtTime"},
};

// Russian plural of a count: one, few, many.
QString plural(int n, const QString& one, const QString& few, const QString& many) {
    // The last two digits decide before the last one. So 11 to 14 take the many form although they
    // end in 1 to 4: 12 gives many, 22 gives few and 21 gives one.
    const int tens = n % 100;
    const int units = n % 10;
    if (tens >= 11 && tens <= 14)
        return many;
    if (units == 1)
        return one;
    return units >= 2 && units <= 4 ? few : many;
}

}  // namespace

QString kindKey(ScheduleKind kind) {
    for (const KindName& k : kKinds)
        if (k.kind == kind)
            return QString::fromUtf16(k.key);
    return {};
}

// Case and surrounding spaces are ignored, so " everytracks " reads as EveryTracks; an unknown key
// gives none.
std::optional<ScheduleKind> kindOfKey(const QString& key) {
    for (const KindName& k : kKinds)
        if (key.trimmed().compare(QString::fromUtf16(k.key), Qt::CaseInsensitive) == 0)
            return k.kind;
    return std::nullopt;
}

QString valueText(ScheduleKind kind, int value) {
    switch (kind) {
        case ScheduleKind::AtMinute:
            // Two digits with a leading zero: 5 becomes "05".
            return u"%1"_s.arg(value, 2, 10, QLatin1Char('0'));
        case ScheduleKind::AtTime:
            // Minutes after midnight back to a clock time: 510 is 8 h 30 min, "08:30". A value of
            // 1440 or more gives an invalid time, whose text is empty and fails parseValue.
            return QTime(value / 60, value % 60).toString(u"HH:mm"_s);
        default:
            return QString::number(value);
    }
}

std::optional<int> parseValue(ScheduleKind kind, const QString& text) {
    const QString trimmed = text.trimmed();
    if (kind == ScheduleKind::AtTime) {
        // A four-character text takes a one-digit hour, so "8:30" and "08:30" both read as 510.
        const QTime time = QTime::fromString(trimmed, trimmed.size() == 4 ? u"H:mm"_s : u"HH:mm"_s);
        return time.isValid() ? std::optional<int>(time.hour() * 60 + time.minute()) : std::nullopt;
    }
    bool ok = false;
    const int value = trimmed.toInt(&ok);
    // An empty or non-numeric text fails here before any range check.
    if (!ok)
        return std::nullopt;
    // A day's worth of minutes or a thousand tracks is far beyond any station's rule.
    const bool fits = kind == ScheduleKind::AtMinute ? value >= 0 && value <= 59 : value >= 1 && value <= 1440;
    return fits ? std::optional<int>(value) : std::nullopt;
}

QString daysText(int days) {
    QString text;
    // Bit d − 1 becomes the digit d, Monday first, so the mask 5 (bits 0 and 2) gives "13".
    for (int day = 1; day <= 7; ++day)
        if (days & (1 << (day - 1)))
            text += QChar(u'0' + day);
    return text;
}

std::optional<int> parseDays(const QString& text) {
    int days = 0;
    for (const QChar c : text.trimmed()) {
        if (c < u'1' || c > u'7')
            return std::nullopt;
        // A repeated digit only sets the same bit again, so "113" equals "13"; an empty text
        // leaves the mask zero and is refused.
        days |= 1 << (c.unicode() - u'1');
    }
    return days == 0 ? std::nullopt : std::optional<int>(days);
}

QString presetSourcePrefix() {
    return u"preset:"_s;
}

QString describeRule(const ScheduleEntry& entry) {
    const int n = entry.value;
    QString rule;
    // The counting kinds return at once; only the timed kinds go on to the day list below.
    switch (entry.kind) {
        case ScheduleKind::EveryTracks:
            return n == 1 ? u"после каждого трека"_s : u"после каждых %1 треков"_s.arg(n);
        case ScheduleKind::EveryMinutes:
            return u"%1 %2 мин"_s.arg(plural(n, u"каждую"_s, u"каждые"_s, u"каждые"_s)).arg(n);
        case ScheduleKind::AtMinute:
            rule = u"в %1 мин каждого часа"_s.arg(valueText(entry.kind, n));
            break;
        case ScheduleKind::AtTime:
            rule = u"в "_s + valueText(entry.kind, n);
            break;
    }
    // With days 5 the rule "в 08:30" becomes "в 08:30 (пн, ср)".
    if (entry.days != ScheduleEntry::kAllDays) {
        static const QStringList names{u"пн"_s, u"вт"_s, u"ср"_s, u"чт"_s, u"пт"_s, u"сб"_s, u"вс"_s};
        QStringList chosen;
        for (int day = 1; day <= 7; ++day)
            if (entry.onDay(day))
                chosen << names[day - 1];
        rule += u" ("_s + chosen.join(u", "_s) + u')';
    }
    return rule;
}

// The checks run in order and the first failure is the answer, so an entry with no source is not
// also told about its value.
QString scheduleEntryProblem(const ScheduleEntry& entry) {
    if (entry.source.trimmed().isEmpty())
        return u"Укажите источник: папку, плейлист или набор фильтров."_s;
    if (entry.source.startsWith(presetSourcePrefix()) &&
        entry.source.mid(presetSourcePrefix().size()).trimmed().isEmpty())
        return u"Укажите имя набора фильтров."_s;
    if (!parseValue(entry.kind, valueText(entry.kind, entry.value)))
        return u"Значение вне допустимых пределов."_s;
    // Masking with kAllDays ignores bits above the week, so a mask holding only such bits counts
    // as no day.
    if (entry.timed() && (entry.days & ScheduleEntry::kAllDays) == 0)
        return u"Отметьте хотя бы один день недели."_s;
    return {};
}
