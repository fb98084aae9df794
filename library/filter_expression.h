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

// The quick search's piece for a typed text, and its condition built from the text itself.
QString searchPieceText(LibraryField column, const QString& typed);
FilterCondition searchCondition(LibraryField column, const QString& typed);
