/*
 * Builds the filter dialog as nine rows, each a condition button and a value field, stored at the
 * index given by the row's FilterKey. state() and setState() convert between those widgets and a
 * FilterFormState. "Подобрать" saves the state as the preset "Last", loads it back and filters the
 * table with its parsed condition. The preset box chooses, saves and deletes named presets. The
 * year and rotation upper-bound rows are enabled only when opensUpperBound accepts their lower
 * row's operator.
 */
#include "library/ui/filter_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <limits>

#include "library/library_table.h"
#include "services/prompt.h"
#include "services/ui/named_widgets.h"

using namespace Qt::StringLiterals;

namespace {

// A condition button: a click (mouse or keyboard) steps its operator on, a right click turns it off.
class ConditionButton : public QToolButton {
public:
    ConditionButton(FilterKey key, std::function<void()> changed) : m_key(key), m_changed(std::move(changed)) {
        setToolTip(u"Условие"_s);
        setFixedWidth(34);
        // nextOperator picks the next operator from the key and the current text; an empty text
        // means the condition is off.
        connect(this, &QToolButton::clicked, this, [this] { setOperator(nextOperator(m_key, text())); });
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // A right press clears the operator and is not passed on, so no clicked signal follows.
        if (event->button() == Qt::RightButton)
            setOperator(QString());
        else
            QToolButton::mousePressEvent(event);
    }

private:
    void setOperator(const QString& op) {
        setText(op);
        // m_changed lets the dialog enable or disable the upper-bound rows.
        m_changed();
    }

    FilterKey m_key;
    std::function<void()> m_changed;
};

QSpinBox* unlimitedSpin() {
    auto* spin = new QSpinBox;
    // The full int range keeps any stored year or count from being clamped to a spin box's default
    // range of 0 to 99.
    spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return spin;
}

}  // namespace

FilterForm::FilterForm(FilterPresets& presets, LibraryTable& table, Prompt& prompt, QWidget* parent)
    : QDialog(parent), m_presets(presets), m_table(table), m_prompt(prompt) {
    setObjectName(u"FilterF"_s);
    setWindowTitle(u"Фильтр"_s);
    const struct {
        FilterKey key;
        const char* button;
        const char* field;
        const char* label;
    } rows[] = {
        {FilterKey::Artist, "sbFArtist", "eFilterArtist", "Исполнитель:"},
        {FilterKey::Title, "sbFTitle", "eFilterTitle", "Название:"},
        {FilterKey::Album, "sbFAlbum", "eFilterAlbum", "Альбом:"},
        {FilterKey::Genre, "sbFGenre", "eFilterGenre", "Жанр:"},
        {FilterKey::Year, "sbFYear", "eFilterYear1", "Год (от):"},
        {FilterKey::Year2, "sbFYear2", "eFilterYear2", "Год (до):"},
        {FilterKey::RCount, "sbFRCount", "eFilterRotation1", "Ротаций (от):"},
        {FilterKey::RCount2, "sbFRCount2", "eFilterRotation2", "Ротаций (до):"},
        {FilterKey::Bitrate, "sbFBitrate", "cbFilterBitrate", "Битрейт:"},
    };
    auto* grid = new QGridLayout;
    int line = 0;
    // Rows must follow FilterKey's order, since the key is the array index, and the >= test below
    // treats every key from Year on as a number, except Bitrate, which is handled before it.
    for (const auto& r : rows) {
        const auto k = static_cast<size_t>(r.key);
        m_buttons[k] = named(QString::fromLatin1(r.button), new ConditionButton(r.key, [this] { showUpperBounds(); }));
        QWidget* field = nullptr;
        if (r.key == FilterKey::Bitrate) {
            auto* box = new QComboBox;
            box->setEditable(true);
            // The empty first entry stands for no bitrate; other values can still be typed.
            box->addItems({u""_s, u"16"_s, u"32"_s, u"48"_s, u"56"_s, u"64"_s, u"80"_s, u"96"_s, u"112"_s, u"128"_s,
                           u"160"_s, u"192"_s, u"224"_s, u"256"_s, u"320"_s});
            field = box;
        } else if (r.key >= FilterKey::Year) {
            field = unlimitedSpin();
        } else {
            field = new QLineEdit;
        }
        m_fields[k] = named(QString::fromLatin1(r.field), field);
        grid->addWidget(new QLabel(QString::fromUtf8(r.label)), line, 0);
        grid->addWidget(m_buttons[k], line, 1);
        grid->addWidget(field, line, 2);
        ++line;
    }

    m_presetBox = named(u"cbPresets"_s, new QComboBox);
    m_presetBox->setEditable(true);
    // Without a completer, a typed name is not completed into an existing preset's name.
    m_presetBox->setCompleter(nullptr);
    connect(m_presetBox, &QComboBox::activated, this, [this] {
        // Activations raised while the box is losing the focus are ignored; see eventFilter.
        if (!m_leavingPresetBox)
            choosePreset(m_presetBox->currentText());
    });
    m_presetBox->lineEdit()->installEventFilter(this);
    auto* save = iconButton(u"sSpeedButton1"_s, u"Сохранить"_s, QStyle::SP_DialogSaveButton, true);
    connect(save, &QToolButton::clicked, this, &FilterForm::savePreset);
    auto* remove = iconButton(u"sSpeedButton2"_s, u"Удалить"_s, QStyle::SP_TrashIcon, true);
    connect(remove, &QToolButton::clicked, this, [this] {
        if (!m_presetBox->currentText().isEmpty()) {
            m_presets.DeleteFilterPreset(m_presetBox->currentText());
            FillPresetLists();
        }
    });
    auto* presetsRow = new QHBoxLayout;
    presetsRow->addWidget(new QLabel(u"Предустановки:"_s));
    presetsRow->addWidget(m_presetBox, 1);
    presetsRow->addWidget(save);
    presetsRow->addWidget(remove);

    auto* applyButton = named(u"bFilterApply"_s, new QPushButton(u"Подобрать"_s));
    connect(applyButton, &QPushButton::clicked, this, &FilterForm::apply);
    auto* reset = named(u"bFilterReset"_s, new QPushButton(u"Сбросить"_s));
    connect(reset, &QPushButton::clicked, this, [this] {
        ClearFilterForm();
        // The first field is Artist's.
        m_fields[0]->setFocus();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(applyButton);
    buttons->addWidget(reset);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(presetsRow);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

QWidget* FilterForm::valueField(FilterKey key) const {
    return m_fields[static_cast<size_t>(key)];
}

QToolButton* FilterForm::button(FilterKey key) const {
    return m_buttons[static_cast<size_t>(key)];
}

FilterFormState FilterForm::state() const {
    FilterFormState s;
    // Nine is the number of rows; a spin box gives its number, so an untouched year reads "0".
    for (size_t k = 0; k < 9; ++k) {
        QString text;
        if (auto* edit = qobject_cast<QLineEdit*>(m_fields[k]))
            text = edit->text();
        else if (auto* spin = qobject_cast<QSpinBox*>(m_fields[k]))
            text = QString::number(spin->value());
        else if (auto* box = qobject_cast<QComboBox*>(m_fields[k]))
            text = box->currentText();
        s.conditions[k] = {m_buttons[k]->text(), text};
    }
    return s;
}

void FilterForm::setValue(FilterKey key, const QString& text) {
    QWidget* field = valueField(key);
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->setText(text);
    else if (auto* spin = qobject_cast<QSpinBox*>(field))
        spin->setValue(text.toInt());
    else if (auto* box = qobject_cast<QComboBox*>(field))
        box->setCurrentText(text);
}

void FilterForm::takeCellValue(FilterKey key, const QString& text) {
    setValue(key, text);
    // An operator already chosen is kept; the upper bounds are refreshed here because setText does
    // not call the button's change callback.
    if (button(key)->text().isEmpty()) {
        button(key)->setText(u"="_s);
        showUpperBounds();
    }
}

void FilterForm::setState(const FilterFormState& s) {
    for (size_t k = 0; k < 9; ++k) {
        m_buttons[k]->setText(s.conditions[k].op);
        setValue(static_cast<FilterKey>(k), s.conditions[k].text);
    }
    // setText on the buttons does not reach showUpperBounds, so it runs once after all rows.
    showUpperBounds();
}

void FilterForm::ClearFilterForm() {
    setState(FilterFormState{});
}

void FilterForm::FillPresetLists() {
    const QStringList names = m_presets.names();
    m_presetBox->clear();
    // The empty first item lets choosing it clear the filter through choosePreset.
    m_presetBox->addItem(QString());
    m_presetBox->addItems(names);
    Q_EMIT presetsChanged(names);
}

void FilterForm::showUpperBounds() {
    for (auto [lower, upper] :
         {std::pair{FilterKey::Year, FilterKey::Year2}, {FilterKey::RCount, FilterKey::RCount2}}) {
        const bool on = opensUpperBound(button(lower)->text());
        button(upper)->setEnabled(on);
        valueField(upper)->setEnabled(on);
    }
}

void FilterForm::apply() {
    // Saving first and then filtering by the reloaded preset makes the table use the same parsed
    // condition a saved preset would; when the save fails, nothing is filtered.
    if (!m_presets.SaveFilterPreset(u"Last"_s, state())) {
        m_prompt.message(u"Marvolin"_s, u"Не удалось сохранить условия фильтра в папку FilterPresets."_s,
                         Prompt::Icon::Error);
        return;
    }
    FillPresetLists();
    // The dialog stays open when the condition is rejected.
    if (filterBy(m_presets.LoadFilterPreset(u"Last"_s)))
        hide();
}

bool FilterForm::filterBy(const std::optional<FilterPresets::LoadedPreset>& preset) {
    // A missing preset and one whose condition does not parse both give the warning.
    const auto condition = preset ? preset->condition() : std::nullopt;
    if (!condition) {
        m_prompt.message(u"Marvolin"_s, u"Задано неверное условие фильтра"_s, Prompt::Icon::Warning);
        return false;
    }
    m_table.applyFilter(*condition, true);
    Q_EMIT statusText(u"Файлов подобрано: "_s + QString::number(m_table.recordCount()));
    return true;
}

bool FilterForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_presetBox->lineEdit() || event->type() != QEvent::FocusOut)
        return QDialog::eventFilter(watched, event);
    // Leaving the box with a preset's name typed in (to save under it, say) makes the box report that preset as
    // chosen; only a choice from the box applies a preset.
    const QScopedValueRollback leaving(m_leavingPresetBox, true);
    return static_cast<QObject*>(watched)->event(event);
}

void FilterForm::choosePreset(const QString& name) {
    // The empty entry clears the form and the filter, and shows the full row count.
    if (name.isEmpty()) {
        ClearFilterForm();
        m_table.setFiltered(false);
        Q_EMIT statusText(u"Файлов: "_s + QString::number(m_table.recordCount()));
        return;
    }
    const auto preset = m_presets.LoadFilterPreset(name);
    // The form is refilled only after the filter was applied, and only when the preset holds a
    // form state.
    if (filterBy(preset) && preset->state)
        setState(*preset->state);
}

void FilterForm::savePreset() {
    const QString name = m_presetBox->currentText();
    if (name.isEmpty())
        return;
    if (!FilterPresets::validName(name) || !m_presets.SaveFilterPreset(name, state())) {
        m_prompt.message(u"Marvolin"_s, u"Набор условий нельзя сохранить под именем \""_s + name + u"\"."_s,
                         Prompt::Icon::Warning);
        return;
    }
    FillPresetLists();
    // FillPresetLists cleared the box, so the typed name is put back; reloading then shows the
    // state as it was stored.
    m_presetBox->setCurrentText(name);
    if (const auto preset = m_presets.LoadFilterPreset(name); preset && preset->state)
        setState(*preset->state);
}
