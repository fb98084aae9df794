#pragma once

#include <QDialog>

#include <array>

#include "library/filter_presets.h"

class LibraryTable;
class Prompt;
class QComboBox;
class QToolButton;
class QWidget;

// The filter dialog "Фильтр": up to nine conditions on the library's columns, applied with "Подобрать" and kept
// as named presets. Not modal.
class FilterForm : public QDialog {
    Q_OBJECT
public:
    FilterForm(FilterPresets& presets, LibraryTable& table, Prompt& prompt, QWidget* parent = nullptr);

    FilterFormState state() const;
    void setState(const FilterFormState& state);
    // Filter by the selected cell: the value goes into its condition's field, and a condition that is off
    // becomes "=", so that "Подобрать" finds the cell's rows at once; a condition already chosen stays.
    void takeCellValue(FilterKey key, const QString& text);
    void ClearFilterForm();
    // Refills the dialog's preset box and, through presetsChanged, the toolbar's. Call once after wiring.
    void FillPresetLists();

Q_SIGNALS:
    // The preset names changed: the toolbar's box is filled anew.
    void presetsChanged(const QStringList& names);
    // The filter was set here ("Подобрать" or a preset chosen); the status shows the text.
    void statusText(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* valueField(FilterKey key) const;
    void setValue(FilterKey key, const QString& text);
    QToolButton* button(FilterKey key) const;
    void apply();
    void choosePreset(const QString& name);
    // Filters the table by a preset and tells how many rows are left; a missing or malformed one is reported.
    bool filterBy(const std::optional<FilterPresets::LoadedPreset>& preset);
    void savePreset();
    void showUpperBounds();

    FilterPresets& m_presets;
    LibraryTable& m_table;
    Prompt& m_prompt;
    std::array<QToolButton*, 9> m_buttons{};
    std::array<QWidget*, 9> m_fields{};
    QComboBox* m_presetBox = nullptr;
    bool m_leavingPresetBox = false;  // the preset box is losing the focus
};
