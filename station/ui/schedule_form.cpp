/*
 * Shows the schedule model in a single-selection, read-only table and turns button clicks,
 * keyboard shortcuts and row activation into calls on that model. Adding and editing both go
 * through openEditor, which opens a modal ScheduleEntryDialog that is deleted on close. When the
 * dialog is accepted, openEditor stores the entry by add or replace, reports a failed store
 * through the prompt and reselects the affected row. While the window is shown, a 30-second timer
 * makes the model emit timesChanged so the next-firing column follows the clock. Showing the
 * window emits it at once, and hiding stops the timer.
 */
#include "station/ui/schedule_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include "services/prompt.h"
#include "station/schedule.h"

using namespace Qt::StringLiterals;

ScheduleForm::ScheduleForm(Schedule& schedule, Prompt& prompt, ScheduleEntryDialog::PresetNames presets,
                           QWidget* parent)
    : QDialog(parent), m_schedule(schedule), m_prompt(prompt), m_presets(std::move(presets)) {
    setObjectName(u"ScheduleForm"_s);
    setWindowTitle(u"Расписание"_s);
    resize(900, 320);  // every column, the next firing too, in view
    auto* layout = new QVBoxLayout(this);

    m_view = new QTableView;
    m_view->setObjectName(u"lvSchedule"_s);
    m_view->setAccessibleName(u"Записи расписания"_s);
    m_view->setModel(&m_schedule);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Entries are edited only in the entry dialog, so the table takes no inline edits and
    // activation (Enter or a double click) reaches editEntry.
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->verticalHeader()->hide();
    m_view->setColumnWidth(Schedule::RuleColumn, 220);
    m_view->setColumnWidth(Schedule::SourceColumn, 220);
    connect(m_view, &QTableView::activated, this, &ScheduleForm::editEntry);
    layout->addWidget(m_view, 1);

    auto* buttons = new QHBoxLayout;
    // Each command makes one button. Its action is a member pointer that serves both the click
    // and, when key is not empty, a shortcut.
    const struct {
        QString name;
        QString caption;
        void (ScheduleForm::*action)();
        QKeySequence key;
    } commands[] = {
        {u"bScheduleAdd"_s, u"Добавить..."_s, &ScheduleForm::addEntry, QKeySequence(Qt::Key_Insert)},
        {u"bScheduleEdit"_s, u"Изменить..."_s, &ScheduleForm::editEntry, {}},
        {u"bScheduleToggle"_s, u"Включить/выключить"_s, &ScheduleForm::toggleEntry, {}},
        {u"bScheduleDelete"_s, u"Удалить"_s, &ScheduleForm::deleteEntry, QKeySequence(QKeySequence::Delete)},
    };
    for (const auto& command : commands) {
        auto* button = new QPushButton(command.caption);
        button->setObjectName(command.name);
        button->setAccessibleName(command.caption);
        // With autoDefault off, Enter presses no button, so in the table Enter goes to row
        // activation.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, command.action);
        // The shortcut belongs to the table with WidgetShortcut context, so Insert and Delete act
        // only while the table has focus.
        if (!command.key.isEmpty())
            connect(new QShortcut(command.key, m_view, nullptr, nullptr, Qt::WidgetShortcut), &QShortcut::activated,
                    this, command.action);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* close = new QPushButton(u"Закрыть"_s);
    close->setObjectName(u"bScheduleClose"_s);
    close->setAutoDefault(false);
    // Closing only hides the window, which stays alive for the next show; hideEvent then stops the
    // refresh timer.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    m_refresh.setInterval(30 * 1000);
    connect(&m_refresh, &QTimer::timeout, &m_schedule, &Schedule::timesChanged);
}

void ScheduleForm::showEvent(QShowEvent* event) {
    m_schedule.timesChanged();
    m_refresh.start();
    QDialog::showEvent(event);
}

void ScheduleForm::hideEvent(QHideEvent* event) {
    m_refresh.stop();
    QDialog::hideEvent(event);
}

int ScheduleForm::currentRow() const {
    const QModelIndex current = m_view->currentIndex();
    // Returns −1 when no row is current, and every command checks for this before indexing
    // entries().
    return current.isValid() ? current.row() : -1;
}

void ScheduleForm::openEditor(const ScheduleEntry& entry, int row) {
    auto* editor = new ScheduleEntryDialog(entry, m_prompt, m_presets, this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setModal(true);
    // The lambda captures row by value, so the accepted entry is written back to the row the
    // editor was opened for, or added when row is −1.
    connect(editor, &QDialog::accepted, this, [this, editor, row] {
        const bool stored = row < 0 ? m_schedule.add(editor->entry()) : m_schedule.replace(row, editor->entry());
        if (!stored)
            m_prompt.message(u"Расписание"_s, u"Не удалось сохранить расписание: подробности в журнале ошибок."_s,
                             Prompt::Icon::Error);
        // For a new entry the last row is selected; for example, when rowCount() is 4 after the
        // add, row 3 is selected.
        m_view->setCurrentIndex(m_schedule.index(row < 0 ? m_schedule.rowCount() - 1 : row, 0));
    });
    editor->open();
}

void ScheduleForm::addEntry() {
    ScheduleEntry entry;
    // A new entry starts with value 4, and every other field keeps ScheduleEntry's defaults.
    entry.value = 4;
    openEditor(entry, -1);
}

void ScheduleForm::editEntry() {
    if (const int row = currentRow(); row >= 0)
        openEditor(m_schedule.entries()[static_cast<size_t>(row)], row);
}

void ScheduleForm::toggleEntry() {
    if (const int row = currentRow(); row >= 0) {
        // Flips the entry's enabled flag through the model, then puts the current index back on
        // the same row.
        m_schedule.setEnabled(row, !m_schedule.entries()[static_cast<size_t>(row)].enabled);
        m_view->setCurrentIndex(m_schedule.index(row, 0));
    }
}

void ScheduleForm::deleteEntry() {
    const int row = currentRow();
    if (row < 0 || !m_prompt.askYesNo(u"Расписание"_s, u"Удалить выбранную запись расписания?"_s))
        return;
    m_schedule.remove(row);
    // The selection moves to the row that took the deleted one's place, or to the new last row.
    // For example, deleting row 4 of 5 leaves 4 rows, and min(4, 3) selects row 3.
    m_view->setCurrentIndex(m_schedule.index(std::min(row, m_schedule.rowCount() - 1), 0));
}
