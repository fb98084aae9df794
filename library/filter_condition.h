#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <vector>

#include "library/track_record.h"

// A condition on library rows, built from parsed parts only: the column comes from the field list and every value
// is bound, so nothing a user types or a preset stores can change the query. Text comparisons and searches ignore
// letter case in every alphabet (the functions the library registers on its connection).
class FilterCondition {
public:
    enum class Op {
        Equal,
        NotEqual,
        Less,
        LessOrEqual,
        Greater,
        GreaterOrEqual,
        Contains,  // the text occurs in the field (the LIKE '%…%' search)
    };

    static FilterCondition compare(LibraryField field, Op op, const QVariant& value);
    static FilterCondition allOf(std::vector<FilterCondition> parts);

    // The SQL text of the condition with "?" for each value, and the values in order.
    QString sql() const;
    QVariantList values() const;

    bool operator==(const FilterCondition&) const = default;
    bool empty() const { return m_terms.empty(); }

private:
    struct Term {
        LibraryField field;
        Op op;
        QVariant value;
        bool operator==(const Term&) const = default;
    };
    std::vector<Term> m_terms;  // joined with AND
};

// The table's sort: one column, ascending or descending.
struct LibrarySort {
    LibraryField field = LibraryField::ID;
    bool descending = false;
    bool operator==(const LibrarySort&) const = default;
};
