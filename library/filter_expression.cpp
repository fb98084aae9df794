/*
 * Reads filter expression text into a FilterCondition, accepting only the fields of kFields and
 * the operators of kOperators. parseFilterExpression walks the text with one position: a field
 * name, then either a LIKE search or an operator and a value, then either the end or " AND ". Each
 * value is checked by filterTerm, which the dialog also calls directly. A quoted value ends where
 * valueEnd finds its closing quote followed by the end or by " AND " and another field.
 */
#include "library/filter_expression.h"

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

using Op = FilterCondition::Op;

// `text` marks a quoted field that takes only "=" or "<>"; the other fields take bare numbers.
struct FieldName {
    const char* name;
    LibraryField field;
    bool text;
};

constexpr std::array<FieldName, 7> kFields{{
    {"Artist", LibraryField::Artist, true},
    {"Title", LibraryField::Title, true},
    {"Album", LibraryField::Album, true},
    {"Genre", LibraryField::Genre, true},
    {"Bitrate", LibraryField::Bitrate, false},
    {"_Year", LibraryField::Year, false},
    {"RCount", LibraryField::RCount, false},
}};

const auto kJoiner = u" AND "_s;

// The comparisons an expression may use, the longer of two that share a start first, so text is read greedily.
constexpr std::pair<const char*, Op> kOperators[] = {{"<>", Op::NotEqual},    {">=", Op::GreaterOrEqual},
                                                     {"<=", Op::LessOrEqual}, {"=", Op::Equal},
                                                     {">", Op::Greater},      {"<", Op::Less}};

// This is only a prefix test: "ArtistX" still matches Artist, and the operator check that follows
// then fails.
const FieldName* fieldAt(const QString& text, qsizetype at) {
    for (const auto& f : kFields)
        if (QStringView(text).mid(at).startsWith(QLatin1String(f.name)))
            return &f;
    return nullptr;
}

// Where a quoted value ends: the first `closing` that is followed by the end or by " AND " and a field.
qsizetype valueEnd(const QString& text, qsizetype from, const QString& closing) {
    // Example: for "Artist='Rock 'n' Roll' AND Title='x'", the quotes before "n" and before "
    // Roll" are skipped, and the quote followed by " AND Title" ends the value.
    for (qsizetype at = text.indexOf(closing, from); at >= 0; at = text.indexOf(closing, at + 1)) {
        const qsizetype after = at + closing.size();
        if (after == text.size())
            return at;
        // A known field must follow the joiner, so "' AND " followed by other text stays inside
        // the value.
        if (QStringView(text).mid(after).startsWith(kJoiner) && fieldAt(text, after + kJoiner.size()))
            return at;
    }
    return -1;
}

}  // namespace

std::optional<FilterCondition> filterTerm(LibraryField field, const QString& op, const QString& value) {
    // The operator must equal a table entry exactly; ">=" is not read as ">".
    const auto* found = std::find_if(std::begin(kOperators), std::end(kOperators),
                                     [&](const auto& o) { return op == QLatin1String(o.first); });
    const auto* f = std::find_if(kFields.begin(), kFields.end(), [&](const FieldName& n) { return n.field == field; });
    if (found == std::end(kOperators) || f == kFields.end())
        return std::nullopt;
    const bool comparison = found->second != Op::Equal && found->second != Op::NotEqual;
    if (f->text)
        return comparison ? std::nullopt : std::optional(FilterCondition::compare(field, found->second, value));
    // Bit rates only take "=" or "<>", as text fields do.
    if (comparison && field == LibraryField::Bitrate)
        return std::nullopt;
    // A number is digits with an optional minus, nothing around them.
    const QStringView digits = QStringView(value).mid(value.startsWith(u'-') ? 1 : 0);
    // For example, "-" or "" gives empty digits and "12a" has a non-digit, so each is rejected
    // before conversion.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    bool ok = false;
    // toInt also fails on a number too big for int, such as "99999999999".
    const int number = value.toInt(&ok);
    return ok ? std::optional(FilterCondition::compare(field, found->second, number)) : std::nullopt;
}

std::optional<FilterCondition> parseFilterExpression(const QString& expression) {
    QString text = expression;
    // One leading space is dropped, matching the space that filterExpression leaves when an
    // expression does not start with Artist.
    if (text.startsWith(u' '))
        text.remove(0, 1);
    std::vector<FilterCondition> parts;
    qsizetype at = 0;
    // An empty text never enters the loop and gives allOf of nothing, which is the empty
    // condition.
    while (at < text.size()) {
        const FieldName* f = fieldAt(text, at);
        if (!f)
            return std::nullopt;
        at += static_cast<qsizetype>(qstrlen(f->name));
        if (QStringView(text).mid(at).startsWith(u" LIKE '%"_s)) {
            // Genre and the numeric fields cannot be searched with LIKE.
            if (f->field == LibraryField::Genre || !f->text)
                return std::nullopt;
            // 8 is the length of " LIKE '%".
            const qsizetype start = at + 8;
            const qsizetype end = valueEnd(text, start, u"%'"_s);
            if (end < 0)
                return std::nullopt;
            parts.push_back(FilterCondition::compare(f->field, Op::Contains, text.mid(start, end - start)));
            // Skips the closing "%'".
            at = end + 2;
        } else {
            // kOperators lists longer operators first, so ">=1990" matches ">=" and not ">".
            const auto* op = std::find_if(std::begin(kOperators), std::end(kOperators), [&](const auto& o) {
                return QStringView(text).mid(at).startsWith(QLatin1String(o.first));
            });
            if (op == std::end(kOperators))
                return std::nullopt;
            at += static_cast<qsizetype>(qstrlen(op->first));
            qsizetype end = at;
            qsizetype valueAt = at;
            if (f->text) {
                if (text.mid(at, 1) != u"'"_s)
                    return std::nullopt;
                valueAt = at + 1;
                end = valueEnd(text, valueAt, u"'"_s);
                if (end < 0)
                    return std::nullopt;
            } else {
                // A number is read as an optional minus and then digits; trailing text such as "x"
                // in "RCount<5x" then fails the joiner check.
                if (end < text.size() && text[end] == u'-')
                    ++end;
                while (end < text.size() && text[end].isDigit())
                    ++end;
            }
            const auto term = filterTerm(f->field, QLatin1String(op->first), text.mid(valueAt, end - valueAt));
            if (!term)
                return std::nullopt;
            parts.push_back(*term);
            // A quoted value also skips its closing quote.
            at = f->text ? end + 1 : end;
        }
        if (at == text.size())
            break;
        if (!QStringView(text).mid(at).startsWith(kJoiner))
            return std::nullopt;
        at += kJoiner.size();
        // A trailing " AND " with nothing after it makes the expression malformed.
        if (at == text.size())
            return std::nullopt;
    }
    return FilterCondition::allOf(std::move(parts));
}

QString searchPieceText(LibraryField column, const QString& typed) {
    return QLatin1String(columnName(column)) + u" LIKE '%"_s + typed + u"%'"_s;
}

// The condition is built from the typed text directly rather than by parsing searchPieceText, so
// quotes in the typed text do not change what is searched.
FilterCondition searchCondition(LibraryField column, const QString& typed) {
    return FilterCondition::compare(column, Op::Contains, typed);
}
