#pragma once

#include <QDialog>
#include <QTimer>

#include "station/ui/schedule_entry_dialog.h"

class Prompt;
class QTableView;
class Schedule;

// The window "Расписание": the schedule's entries with their next firing, and buttons to add, edit, switch on or
// off and delete them (Insert, Enter, Space on the first column and Delete do the same from the keyboard). The
// model holds every rule; this only shows it and forwards. Not modal.
class ScheduleForm : public QDialog {
    Q_OBJECT
public:
    ScheduleForm(Schedule& schedule, Prompt& prompt, ScheduleEntryDialog::PresetNames presets,
                 QWidget* parent = nullptr);

    void addEntry();
    void editEntry();
    void toggleEntry();
    void deleteEntry();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int currentRow() const;
    // Opens the editor; an accepted entry goes to `row`, or is added when `row` is −1.
    void openEditor(const ScheduleEntry& entry, int row);

    Schedule& m_schedule;
    Prompt& m_prompt;
    ScheduleEntryDialog::PresetNames m_presets;
    QTableView* m_view = nullptr;  // lvSchedule
    QTimer m_refresh;              // the next firing times follow the clock while the window is open
};
