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

    // The column the quick search looks in: Artist, Title (at start) or Album.
    LibraryField column = LibraryField::Title;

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
    void filterOff();
    // Ascending, then descending, then ascending again; another column starts ascending.
    void sortBy(LibraryField field);

Q_SIGNALS:
    // "Файлов: " and the count.
    void statusText(const QString& text);

private:
    bool usePreset(const QString& expression, const std::optional<FilterCondition>& condition);

    LibraryTable& m_table;
    QString m_presetText;
    FilterCondition m_preset;
    QString m_filterText;
};
