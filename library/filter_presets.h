#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

#include "library/filter_condition.h"
#include "library/track_record.h"

class EventLog;

// The filter dialog's nine conditions, each an operator (empty when off) and a value as typed, in key order.
enum class FilterKey {
    Artist,
    Title,
    Album,
    Genre,
    Bitrate,
    Year,
    Year2,
    RCount,
    RCount2,
};

struct FilterFormState {
    struct Condition {
        QString op;
        QString text;
        bool operator==(const Condition&) const = default;
    };
    std::array<Condition, 9> conditions;

    Condition& at(FilterKey key) { return conditions[static_cast<size_t>(key)]; }
    const Condition& at(FilterKey key) const { return conditions[static_cast<size_t>(key)]; }
    bool operator==(const FilterFormState&) const = default;
};

// The key a preset file uses for a condition ("Artist", "_Year2", …).
QString filterKeyName(FilterKey key);
// The condition whose field takes a library column's value (filter by the selected cell); the lower bound for
// ranges. None for columns the dialog has no field for.
std::optional<FilterKey> filterKeyOfField(LibraryField field);
// The next operator of a condition button's cycle; an operator outside the cycle stays.
QString nextOperator(FilterKey key, const QString& current);
// Whether a lower bound lets its upper-bound pair take part (">", ">=", "<", "<=").
bool opensUpperBound(const QString& op);

// The filter expression of a dialog state and the key lines a preset file keeps with it.
QString filterExpression(const FilterFormState& state, QStringList* keyLines = nullptr);
// The condition of a dialog state, each value taken whole (an apostrophe followed by what reads as another
// condition stays in its value). Empty when an operator does not suit its field or a number is none.
std::optional<FilterCondition> filterCondition(const FilterFormState& state);

// Named presets: "FilterPresets/<name>.txt", the expression on the first line, then the key lines. Files are
// UTF-8, written through a temporary file; line ends inside values are kept as ␍ and ␊. GUI thread.
class FilterPresets {
public:
    struct LoadedPreset {
        QString expression;
        std::optional<FilterFormState> state;
        // The condition to filter by: from the kept conditions while they give the expression, which they hold
        // unambiguously; otherwise read from the expression.
        std::optional<FilterCondition> condition() const;
    };

    FilterPresets(QString folder, EventLog& log);

    // A name that can be a file name: not empty, no "/" or control characters, not "." or "..".
    static bool validName(const QString& name);

    // False for a name that is not valid, and, with the reason in Errors.txt, when the file could not be written.
    bool SaveFilterPreset(const QString& name, const FilterFormState& state);
    // The expression and the dialog state kept under the name. A preset whose file has vanished gives the empty
    // expression and no state (the dialog stays as it is); a name that is not valid gives nothing.
    std::optional<LoadedPreset> LoadFilterPreset(const QString& name) const;
    void DeleteFilterPreset(const QString& name);
    // The preset names, sorted.
    QStringList names() const;

private:
    QString path(const QString& name) const;
    QString m_folder;
    EventLog& m_log;
};
