/*
 * Edits one schedule entry: its kind, a value or a time of day, the days, a source (a folder, a
 * playlist or a filter preset), the hard start and the enabled flag. The constructor builds the
 * form and loads the given entry. showKind() then shows and enables the fields that the chosen
 * kind uses. entry() reads the fields back into a new ScheduleEntry, and accept() keeps the dialog
 * open while scheduleEntryProblem reports a problem with that entry. The kind box's rows follow
 * the order of kKinds, and every conversion between row and kind relies on it.
 */
#include "station/ui/schedule_entry_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>

#include "services/prompt.h"
#include "services/ui/named_widgets.h"

using namespace Qt::StringLiterals;

namespace {

// Row i of the kind box stands for kKinds[i], so the captions added in the constructor must keep
// this order.
constexpr ScheduleKind kKinds[] = {ScheduleKind::EveryTracks, ScheduleKind::EveryMinutes, ScheduleKind::AtMinute,
                                   ScheduleKind::AtTime};

// Names a widget and gives it an accessible name in one step, returning it with its own type.
template <typename W>
W* accessible(const QString& name, const QString& caption, W* widget) {
    named(name, widget);
    widget->setAccessibleName(caption);
    return widget;
}

QPushButton* pickerButton(const QString& name, const QString& caption) {
    auto* button = named(name, new QPushButton(caption));
    button->setAccessibleName(caption);
    return button;
}

}  // namespace

ScheduleEntryDialog::ScheduleEntryDialog(const ScheduleEntry& entry, Prompt& prompt, PresetNames presets,
                                         QWidget* parent)
    : QDialog(parent), m_prompt(prompt), m_presets(std::move(presets)) {
    setObjectName(u"ScheduleEntryDialog"_s);
    setWindowTitle(u"Запись расписания"_s);
    auto* form = new QFormLayout(this);

    m_kind = accessible(u"cbScheduleKind"_s, u"Когда"_s, new QComboBox);
    m_kind->addItems(
        {u"После каждых N треков"_s, u"Каждые N минут"_s, u"В минуту MM каждого часа"_s, u"В заданное время"_s});
    form->addRow(u"&Когда:"_s, m_kind);

    m_value = accessible(u"seScheduleValue"_s, u"Значение"_s, new QSpinBox);
    m_time = accessible(u"teScheduleTime"_s, u"Время"_s, new QTimeEdit);
    m_time->setDisplayFormat(u"HH:mm"_s);
    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(m_value);
    valueRow->addWidget(m_time);
    // A row of two fields gets no buddy from the form; the label follows the one shown.
    m_valueLabel = new QLabel(u"&Значение:"_s);
    m_valueLabel->setBuddy(m_value);
    form->addRow(m_valueLabel, valueRow);

    static const QStringList dayNames{u"Пн"_s, u"Вт"_s, u"Ср"_s, u"Чт"_s, u"Пт"_s, u"Сб"_s, u"Вс"_s};
    auto* daysRow = new QHBoxLayout;
    for (int day = 1; day <= 7; ++day) {
        // Days run from 1 (Пн) to 7 (Вс); the boxes are named chScheduleDay1 to chScheduleDay7 and
        // stored at day − 1.
        auto* box = accessible(u"chScheduleDay%1"_s.arg(day), dayNames[day - 1], new QCheckBox(dayNames[day - 1]));
        m_days[static_cast<size_t>(day - 1)] = box;
        daysRow->addWidget(box);
    }
    form->addRow(u"Дни:"_s, daysRow);

    m_source = accessible(u"eScheduleSource"_s, u"Источник"_s, new QLineEdit);
    form->addRow(u"&Источник:"_s, m_source);
    auto* pickers = new QHBoxLayout;
    auto* folder = pickerButton(u"bScheduleFolder"_s, u"Папка..."_s);
    auto* playlist = pickerButton(u"bSchedulePlaylist"_s, u"Плейлист..."_s);
    auto* preset = pickerButton(u"bSchedulePreset"_s, u"Набор фильтров..."_s);
    connect(folder, &QPushButton::clicked, this, &ScheduleEntryDialog::pickFolder);
    connect(playlist, &QPushButton::clicked, this, &ScheduleEntryDialog::pickPlaylist);
    // The presets are listed afresh each time: the filter window may have saved one meanwhile.
    auto* presetMenu = new QMenu(preset);
    presetMenu->setObjectName(u"pmSchedulePresets"_s);
    connect(presetMenu, &QMenu::aboutToShow, this, [this, presetMenu] { fillPresetMenu(presetMenu); });
    preset->setMenu(presetMenu);
    for (QPushButton* button : {folder, playlist, preset})
        pickers->addWidget(button);
    form->addRow(QString(), pickers);

    m_hard = accessible(u"chScheduleHard"_s, u"Точно в срок, прервав текущий трек"_s,
                        new QCheckBox(u"Точно в срок, прервав текущий трек"_s));
    m_enabled = accessible(u"chScheduleEnabled"_s, u"Включено"_s, new QCheckBox(u"Включено"_s));
    form->addRow(QString(), m_hard);
    form->addRow(QString(), m_enabled);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(u"ОК"_s);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(u"bScheduleOk"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"Отмена"_s);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(u"bScheduleCancel"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &ScheduleEntryDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ScheduleEntryDialog::reject);
    form->addRow(buttons);

    // The entry's kind becomes the box row given by its place in kKinds.
    m_kind->setCurrentIndex(static_cast<int>(std::find(std::begin(kKinds), std::end(kKinds), entry.kind) - kKinds));
    // showKind runs before the value is set, so the spin box already has this kind's range. With
    // the default 0–99 range, an EveryMinutes value of 120 would be cut to 99.
    showKind();
    // AtTime stores minutes since midnight: 615 shows as 10:15.
    if (entry.kind == ScheduleKind::AtTime)
        m_time->setTime(QTime(entry.value / 60, entry.value % 60));
    else
        m_value->setValue(entry.value);
    for (int day = 1; day <= 7; ++day)
        m_days[static_cast<size_t>(day - 1)]->setChecked(entry.onDay(day));
    m_source->setText(entry.source);
    m_hard->setChecked(entry.hardStart);
    m_enabled->setChecked(entry.enabled);
    // Connected last, after the explicit showKind call above.
    connect(m_kind, &QComboBox::currentIndexChanged, this, &ScheduleEntryDialog::showKind);
}

void ScheduleEntryDialog::showKind() {
    // std::max keeps an index of -1 from reading before the table; that index is read as
    // EveryTracks.
    const ScheduleKind kind = kKinds[std::max(0, m_kind->currentIndex())];
    // Only the AtMinute and AtTime kinds use the days and the hard start. For the other kinds
    // these boxes are disabled but keep their checks.
    const bool timed = kind == ScheduleKind::AtMinute || kind == ScheduleKind::AtTime;
    m_value->setVisible(kind != ScheduleKind::AtTime);
    m_time->setVisible(kind == ScheduleKind::AtTime);
    m_valueLabel->setBuddy(kind == ScheduleKind::AtTime ? static_cast<QWidget*>(m_time) : m_value);
    // AtMinute takes a minute of the hour, 0–59, and the other kinds take 1–1440. Switching kind
    // can clamp the shown value; for example, 0 becomes 1 when leaving AtMinute.
    if (kind == ScheduleKind::AtMinute)
        m_value->setRange(0, 59);
    else
        m_value->setRange(1, 1440);
    for (QCheckBox* day : m_days)
        day->setEnabled(timed);
    m_hard->setEnabled(timed);
}

ScheduleEntry ScheduleEntryDialog::entry() const {
    ScheduleEntry entry;
    entry.kind = kKinds[std::max(0, m_kind->currentIndex())];
    // AtTime packs the time as hour × 60 + minute, so 10:15 gives 615.
    entry.value =
        entry.kind == ScheduleKind::AtTime ? m_time->time().hour() * 60 + m_time->time().minute() : m_value->value();
    entry.days = 0;
    for (int day = 1; day <= 7; ++day)
        if (m_days[static_cast<size_t>(day - 1)]->isChecked())
            entry.days |= 1 << (day - 1);
    // An entry that is not timed() and has no day checked gets kAllDays. A timed entry with no
    // days keeps 0, for scheduleEntryProblem to judge.
    if (!entry.timed() && entry.days == 0)
        entry.days = ScheduleEntry::kAllDays;
    entry.source = m_source->text().trimmed();
    // The hard start is dropped for entries that are not timed(), even if the disabled box is
    // still checked.
    entry.hardStart = entry.timed() && m_hard->isChecked();
    entry.enabled = m_enabled->isChecked();
    return entry;
}

void ScheduleEntryDialog::accept() {
    // Checks the entry as it would be returned. On a problem a warning is shown and the dialog
    // stays open.
    if (const QString problem = scheduleEntryProblem(entry()); !problem.isEmpty()) {
        m_prompt.message(u"Расписание"_s, problem, Prompt::Icon::Warning);
        return;
    }
    QDialog::accept();
}

void ScheduleEntryDialog::pickFolder() {
    // The current source is passed as the starting folder. Only a returned folder replaces the
    // text.
    if (const auto folder = m_prompt.chooseFolder(u"Папка джинглов"_s, m_source->text()))
        m_source->setText(*folder);
}

void ScheduleEntryDialog::pickPlaylist() {
    if (const auto file = m_prompt.chooseOpenFile(u"Плейлист передачи"_s, u"Плейлисты (*.mvpl *.m3u *.m3u8 *.pls)"_s))
        m_source->setText(*file);
}

// Rebuilt on each opening. With no presets, or no source function, a single item says there are
// none. Each preset name sets the source to presetSourcePrefix() followed by the name.
void ScheduleEntryDialog::fillPresetMenu(QMenu* menu) {
    menu->clear();
    const QStringList names = m_presets ? m_presets() : QStringList();
    if (names.isEmpty())
        menuItem(menu, u"miScheduleNoPresets"_s, u"Наборов фильтров нет"_s, false);
    for (const QString& name : names)
        connect(menu->addAction(name), &QAction::triggered, this,
                [this, name] { m_source->setText(presetSourcePrefix() + name); });
}
