#pragma once

#include <QObject>
#include <QString>

#include "library/filter_condition.h"
#include "library/filter_presets.h"

class LibraryTable;

// The quick search, the preset's filter it combines with, switching the filter off, and the header-click sort.
// GUI thread.
class LibrarySearch : public QObject {
    Q_OBJECT
public:
    explicit LibrarySearch(LibraryTable& table, QObject* parent = nullptr);

    // The columns the quick search can look in, in the order of its menu, and the one it looks in.
    static constexpr LibraryField kColumns[] = {LibraryField::Artist, LibraryField::Title, LibraryField::Album};
    LibraryField column() const { return m_column; }
    void setColumn(LibraryField column) { m_column = column; }

    // The chosen preset's expression; empty for none.
    const QString& PresetFilter() const { return m_presetText; }
    // The filter text in force, as expressions are written.
    const QString& filterText() const { return m_filterText; }

    void quickSearch(const QString& text);
    // A preset chosen in the toolbar: its condition becomes the filter, switched on ("Файлов подобрано: ").
    // False, changing nothing, for a malformed preset.
    bool choosePreset(const FilterPresets::LoadedPreset& preset);
    // The empty preset item: no preset, the filter off, then the quick search with the text still in its box.
    void clearPreset(const QString& searchText);
    // All rows again ("Файлов: "); the filter's text, the preset and the search text stay for the next search.
    void filterOff();
    // Ascending, then descending, then ascending again; another column starts ascending.
    void sortBy(LibraryField field);
    // The sort as it is kept: the field's column name and " ASC" or " DESC"; empty for the table's own order.
    QString sortText() const;
    // A kept sort comes back; a text that names no column in either direction changes nothing.
    void setSortText(const QString& text);

Q_SIGNALS:
    // "Файлов: " and the count.
    void statusText(const QString& text);
    // The operator sorted by a header: the new sort text.
    void sorted(const QString& sortText);

private:
    bool usePreset(const QString& expression, const std::optional<FilterCondition>& condition);

    LibraryTable& m_table;
    LibraryField m_column = LibraryField::Title;
    QString m_presetText;
    FilterCondition m_preset;
    QString m_filterText;
};
