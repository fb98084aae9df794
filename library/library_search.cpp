/*
 * Keeps the chosen preset's condition and its expression text, and combines them with the quick
 * search into the table's filter, along with a text form of the filter in force. Each change
 * reaches the table through applyFilter, setFiltered or setSort, each of which refreshes the rows,
 * and the new row count goes out through statusText. The sort is also kept as text, a column name
 * and a direction, so it can be stored and given back later.
 */
#include "library/library_search.h"

#include "library/filter_expression.h"
#include "library/library_table.h"

using namespace Qt::StringLiterals;

LibrarySearch::LibrarySearch(LibraryTable& table, QObject* parent) : QObject(parent), m_table(table) {}

// A missing condition keeps the previous preset and its text unchanged and returns false.
bool LibrarySearch::usePreset(const QString& expression, const std::optional<FilterCondition>& condition) {
    if (!condition)
        return false;
    m_presetText = expression;
    m_preset = *condition;
    return true;
}

// Non-empty text makes the filter the preset AND the search, switched on; its text is the preset's
// expression, " AND ", then the search piece. Empty text goes back to the preset alone and keeps
// filtering on or off as it was.
void LibrarySearch::quickSearch(const QString& text) {
    if (!m_table.isOpen())
        return;
    if (!text.isEmpty()) {
        m_filterText =
            (m_presetText.isEmpty() ? QString() : m_presetText + u" AND "_s) + searchPieceText(m_column, text);
        m_table.applyFilter(FilterCondition::allOf({m_preset, searchCondition(m_column, text)}), true);
    } else {
        m_filterText = m_presetText;
        m_table.applyFilter(m_preset, m_table.filtered());
    }
    Q_EMIT statusText(u"Файлов: "_s + QString::number(m_table.recordCount()));
}

bool LibrarySearch::choosePreset(const FilterPresets::LoadedPreset& preset) {
    if (!m_table.isOpen() || !usePreset(preset.expression, preset.condition()))
        return false;
    m_filterText = preset.expression;
    m_table.applyFilter(m_preset, true);
    Q_EMIT statusText(u"Файлов подобрано: "_s + QString::number(m_table.recordCount()));
    return true;
}

// Filtering is switched off before the search, so empty text leaves every row shown. Non-empty
// text switches filtering on again with the search alone, since the preset is now empty.
void LibrarySearch::clearPreset(const QString& searchText) {
    m_presetText.clear();
    m_preset = {};
    m_table.setFiltered(false);
    quickSearch(searchText);
}

void LibrarySearch::filterOff() {
    if (!m_table.isOpen())
        return;
    m_table.setFiltered(false);
    // The count of a filter no longer in force would mislead.
    Q_EMIT statusText(u"Файлов: "_s + QString::number(m_table.recordCount()));
}

// Only a click on the column already sorted ascending turns it descending; every other click,
// including one on a descending column, sorts ascending.
void LibrarySearch::sortBy(LibraryField field) {
    if (!m_table.isOpen())
        return;
    const auto current = m_table.sort();
    const bool descending = current && current->field == field && !current->descending;
    m_table.setSort(LibrarySort{field, descending});
    Q_EMIT sorted(sortText());
}

QString LibrarySearch::sortText() const {
    const auto sort = m_table.sort();
    return sort ? QLatin1String(columnName(sort->field)) + (sort->descending ? u" DESC"_s : u" ASC"_s) : QString();
}

// Expects exactly two words separated by one space. The table is refreshed only when the sort read
// back differs from the current one.
void LibrarySearch::setSortText(const QString& text) {
    const QStringList words = text.split(u' ');
    const auto field = words.size() == 2 ? fieldByColumn(words[0]) : std::nullopt;
    if (!field || (words[1] != u"ASC"_s && words[1] != u"DESC"_s))
        return;
    const LibrarySort sort{*field, words[1] == u"DESC"_s};
    if (m_table.sort() != sort)
        m_table.setSort(sort);
}
