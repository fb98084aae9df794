/*
 * Builds a filter as a flat list of terms that are all joined by AND, and renders it as SQL text
 * plus a matching list of values to bind. compare makes a one-term condition, and allOf
 * concatenates the terms of its parts in order. sql emits exactly one "?" per term and values
 * lists the terms' values in the same order, so the two stay aligned for positional binding.
 */
#include "library/filter_condition.h"

using namespace Qt::StringLiterals;

FilterCondition FilterCondition::compare(LibraryField field, Op op, const QVariant& value) {
    FilterCondition c;
    c.m_terms.push_back({field, op, value});
    return c;
}

FilterCondition FilterCondition::allOf(std::vector<FilterCondition> parts) {
    FilterCondition c;
    for (auto& part : parts)
        c.m_terms.insert(c.m_terms.end(), part.m_terms.begin(), part.m_terms.end());
    return c;
}

QString FilterCondition::sql() const {
    QStringList parts;
    for (const Term& term : m_terms) {
        // The value's type picks the kind of comparison: a QString compares as text, and any other
        // value (the numbers filterTerm builds) compares as a number against IFNULL(column, 0).
        const bool text = term.value.typeId() == QMetaType::QString;
        // A number never stored reads 0, as the grid shows it, so that its own cell finds it.
        const QString name = u'"' + QLatin1String(columnName(term.field)) + u'"';
        const QString column = text ? name : u"IFNULL("_s + name + u", 0)"_s;
        switch (term.op) {
            case Op::Equal:
                // Text equality and Contains go through the marvolin_ SQL functions rather than
                // the plain = or LIKE operators.
                parts << (text ? u"marvolin_equal("_s + column + u", ?)"_s : column + u" = ?"_s);
                break;
            case Op::NotEqual:
                parts << (text ? u"NOT marvolin_equal("_s + column + u", ?)"_s : column + u" <> ?"_s);
                break;
            case Op::Less:
                parts << column + u" < ?"_s;
                break;
            case Op::LessOrEqual:
                parts << column + u" <= ?"_s;
                break;
            case Op::Greater:
                parts << column + u" > ?"_s;
                break;
            case Op::GreaterOrEqual:
                parts << column + u" >= ?"_s;
                break;
            case Op::Contains:
                parts << u"marvolin_contains("_s + column + u", ?)"_s;
                break;
        }
    }
    // With no terms this gives "1", which SQL reads as true, so the empty condition matches every
    // row.
    return parts.isEmpty() ? u"1"_s : parts.join(u" AND "_s);
}

QVariantList FilterCondition::values() const {
    QVariantList list;
    for (const Term& term : m_terms)
        list << term.value;
    return list;
}
