#pragma once

#include <QString>

#include <optional>

#include "library/filter_condition.h"

// Filter expressions as the filter dialog, presets and the quick search write them: pieces joined by " AND ",
// optionally after one leading space. Text conditions `Artist='…'` (also Title, Album, Genre; "=" or "<>"),
// `Bitrate=128` ("=", "<>"), `_Year>=1990` and `RCount<5` (any comparison), and searches `Title LIKE '%…%'`
// (also Artist, Album). A quoted value runs to the quote that ends its condition, so apostrophes inside stay.
// Empty for a malformed expression; an empty text is the empty condition.
std::optional<FilterCondition> parseFilterExpression(const QString& text);

// One condition from its parts as the filter dialog holds them: a text is taken whole, whatever it holds; a number
// is digits with an optional minus. Empty when the operator does not suit the field (texts and bit rates are only
// equal or not) or the number is none.
std::optional<FilterCondition> filterTerm(LibraryField field, const QString& op, const QString& value);

// The quick search's piece for a typed text, and its condition built from the text itself.
QString searchPieceText(LibraryField column, const QString& typed);
FilterCondition searchCondition(LibraryField column, const QString& typed);
