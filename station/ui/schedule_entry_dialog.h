#pragma once

#include <QDialog>
#include <QStringList>

#include <array>
#include <functional>

#include "station/schedule_entry.h"

class Prompt;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QTimeEdit;

// The editor of one schedule entry ("Запись расписания"): the rule, its value and days, the source with a picker
// for a folder, a playlist file or a filter preset, the start and whether it is on. It is accepted only with an
// entry that can be kept. Not modal.
class ScheduleEntryDialog : public QDialog {
    Q_OBJECT
public:
    using PresetNames = std::function<QStringList()>;

    ScheduleEntryDialog(const ScheduleEntry& entry, Prompt& prompt, PresetNames presets, QWidget* parent = nullptr);

    ScheduleEntry entry() const;
    void accept() override;

private:
    void showKind();
    void pickFolder();
    void pickPlaylist();
    void fillPresetMenu(QMenu* menu);

    Prompt& m_prompt;
    PresetNames m_presets;
    QComboBox* m_kind = nullptr;  // cbScheduleKind
    QSpinBox* m_value = nullptr;  // seScheduleValue
    QTimeEdit* m_time = nullptr;  // teScheduleTime
    QLabel* m_valueLabel = nullptr;
    std::array<QCheckBox*, 7> m_days{};  // chScheduleDay1 … chScheduleDay7
    QLineEdit* m_source = nullptr;       // eScheduleSource
    QCheckBox* m_hard = nullptr;         // chScheduleHard
    QCheckBox* m_enabled = nullptr;      // chScheduleEnabled
};
