#pragma once

#include <QString>

#include <optional>

// What makes a schedule entry fire.
enum class ScheduleKind {
    EveryTracks,   // after every N tracks
    EveryMinutes,  // the first track change N minutes after the last firing
    AtMinute,      // at minute MM of every hour
    AtTime,        // at HH:MM on the chosen days
};

// One entry of the station's schedule, as a section of "Schedule.ini" holds it.
struct ScheduleEntry {
    static constexpr int kAllDays = 0x7f;

    ScheduleKind kind = ScheduleKind::EveryTracks;
    int value = 1;           // N tracks, N minutes, the minute MM, or HH:MM as minutes after midnight
    int days = kAllDays;     // bit d − 1 for weekday d, Monday = 1; timed kinds only
    QString source;          // a folder, a playlist file, or "preset:NAME"
    bool hardStart = false;  // timed kinds: the track on air is cut at the time instead of ending first
    bool enabled = true;

    bool operator==(const ScheduleEntry&) const = default;

    // Fires by the clock (AtMinute, AtTime) rather than by track changes.
    bool timed() const { return kind == ScheduleKind::AtMinute || kind == ScheduleKind::AtTime; }
    bool onDay(int weekday) const { return weekday >= 1 && weekday <= 7 && (days & (1 << (weekday - 1))) != 0; }
};

QString kindKey(ScheduleKind kind);
std::optional<ScheduleKind> kindOfKey(const QString& key);

// "Value" as the file writes it: "2", "05", "08:30".
QString valueText(ScheduleKind kind, int value);
// The value of a kind from its text; none when it is no value of that kind.
std::optional<int> parseValue(ScheduleKind kind, const QString& text);

// "Days" as the file writes it: the weekday digits in order ("12345").
QString daysText(int days);
// The days of a text of weekday digits; none when it holds anything else or no day.
std::optional<int> parseDays(const QString& text);

// The prefix of a source that names a filter preset.
QString presetSourcePrefix();

// The entry's rule in Russian words: "каждые 2 трека", "в 08:30 (пн, ср)".
QString describeRule(const ScheduleEntry& entry);

// Why an entry cannot be kept, in Russian; empty when it can.
QString scheduleEntryProblem(const ScheduleEntry& entry);
