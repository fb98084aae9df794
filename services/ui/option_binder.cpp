/*
 * Ties named controls to options in both directions. bindOptionControls looks each descendant's
 * object name up in the option table and passes every match to bindControl, which picks a binder
 * by widget type and option kind. Each binder shows the value through follow and then connects the
 * control's user signal to the matching Options setter. Later shows run with the control's signals
 * blocked, so a value shown from Options is not written back to it.
 */
#include "services/ui/option_binder.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>

#include "services/options.h"
#include "services/secrets.h"

using namespace Qt::StringLiterals;

namespace {

// The sixteen basic colours a colour box offers, as $BBGGRR values.
constexpr int kBasicColours[] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
                                 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// Reads the low byte as red, the next byte as green and the third as blue; e.g. 0x123456 gives red
// 0x56, green 0x34 and blue 0x12.
QColor fromBgr(int value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// A linear search through the whole table. A name that matches no key gives null, and the caller
// then skips that widget.
const OptionRow* rowForKey(const QString& key) {
    for (const OptionRow& row : optionTable())
        if (key == QLatin1String(row.key))
            return &row;
    return nullptr;
}

// Runs `show` now and whenever the option changes elsewhere; `show` must not write back.
template <typename Control, typename Show>
void follow(Control* control, Options& options, Opt id, Show show) {
    // This first show runs unblocked. It is safe only because every binder connects its write-back
    // after calling follow.
    show();
    QObject::connect(&options, &Options::changed, control, [control, id, show](Opt changed) {
        if (changed == id) {
            // Blocking stops the shown value from being written back to Options as though the user
            // had chosen it.
            const QSignalBlocker block(control);
            show();
        }
    });
}

// The chosen item's hint stays in sight on the closed list too, and screen readers hear it.
void showItemHint(QComboBox* box) {
    // The hint comes from the item's tooltip role, which bindList fills. An item without one gives
    // an empty text that clears the previous hint.
    const QString hint = box->currentData(Qt::ToolTipRole).toString();
    box->setToolTip(hint);
    box->setAccessibleDescription(hint);
}

void bindList(QComboBox* box, Options& options, Opt id) {
    auto fill = [box, &options, id] {
        const QSignalBlocker block(box);
        // Signals are blocked so that clearing and refilling do not write index changes, such as
        // -1 for the emptied box, back to the option.
        box->clear();
        box->addItems(options.items(id));
        const QStringList hints = options.itemHints(id);
        // Only the shorter of the two counts is used; e.g. 3 items with 2 hints give hints to
        // items 0 and 1 only.
        for (int i = 0; i < std::min(box->count(), static_cast<int>(hints.size())); ++i) {
            box->setItemData(i, hints[i], Qt::ToolTipRole);
            box->setItemData(i, hints[i], Qt::AccessibleDescriptionRole);
        }
        box->setCurrentIndex(options.integer(id));
        // Called directly, because the blocked box emits no currentIndexChanged.
        showItemHint(box);
    };
    fill();
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [box] { showItemHint(box); });
    // A new item list for this option rebuilds the box and reselects the stored index.
    QObject::connect(&options, &Options::itemsChanged, box, [fill, id](Opt changed) {
        if (changed == id)
            fill();
    });
    follow(box, options, id, [box, &options, id] { box->setCurrentIndex(options.integer(id)); });
    // Connected last, so neither the first fill nor the first follow writes the index back.
    QObject::connect(box, &QComboBox::currentIndexChanged, &options,
                     [&options, id](int index) { options.setInteger(id, index); });
}

// A list whose option is the chosen item's text, so a choice survives changes of the list; a stored text that
// the list lacks is shown as an item of its own rather than lost.
void bindTextList(QComboBox* box, Options& options, Opt id) {
    auto fill = [box, &options, id] {
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(options.items(id));
        // The stored text is kept selectable; e.g. items A and B with stored text C give A, B, C,
        // with C current.
        if (box->findText(options.text(id)) < 0)
            box->addItem(options.text(id));
        box->setCurrentText(options.text(id));
    };
    fill();
    QObject::connect(&options, &Options::itemsChanged, box, [fill, id](Opt changed) {
        if (changed == id)
            fill();
    });
    // fill also serves as the show step, so a text changed elsewhere can likewise add its own
    // item.
    follow(box, options, id, fill);
    // textActivated fires only on a user's choice, not on setCurrentText, so the program's own
    // changes write nothing.
    QObject::connect(box, &QComboBox::textActivated, &options,
                     [&options, id](const QString& text) { options.setText(id, text); });
}

void bindColour(QComboBox* box, Options& options, Opt id) {
    for (int colour : kBasicColours) {
        // Each swatch is a pixmap of the box's icon size filled with one colour. The item's data
        // keeps the raw value for writing back.
        QPixmap swatch(box->iconSize());
        swatch.fill(fromBgr(colour));
        box->addItem(QIcon(swatch), QString(), colour);
    }
    // A stored colour that is not among the sixteen makes findData return -1, so the box shows no
    // selection.
    follow(box, options, id, [box, &options, id] { box->setCurrentIndex(box->findData(options.integer(id))); });
    QObject::connect(box, &QComboBox::currentIndexChanged, &options, [box, &options, id](int index) {
        // Index -1 comes from such an empty selection and is not written.
        if (index >= 0)
            options.setInteger(id, box->itemData(index).toInt());
    });
}

// The field never shows the stored hash; what is typed is hashed once typing ends, and only the hash is kept. An
// empty field leaves the password as it is.
void bindPasswordHash(QLineEdit* edit, Options& options, Opt id) {
    edit->setEchoMode(QLineEdit::Password);
    follow(edit, options, id, [edit, &options, id] {
        edit->setPlaceholderText(options.text(id).isEmpty() ? u"пароль не задан"_s
                                                            : u"пароль задан; введите новый, чтобы сменить"_s);
    });
    // editingFinished fires on Return or on loss of focus. The hash is computed and stored at that
    // moment.
    QObject::connect(edit, &QLineEdit::editingFinished, &options, [edit, &options, id] {
        if (!edit->text().isEmpty())
            options.setText(id, hashPassword(edit->text()));
    });
}

void bindControl(QWidget* widget, const OptionRow& row, Options& options) {
    const Opt id = row.id;
    // A line edit becomes a password field only when its row's kind says so; any other line edit
    // holds plain text.
    if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && row.kind == OptionKind::PasswordHash) {
        bindPasswordHash(edit, options, id);
    } else if (edit) {
        // textEdited fires only for the user's edits, unlike textChanged, so setText in the show
        // step never reaches Options.
        follow(edit, options, id, [edit, &options, id] { edit->setText(options.text(id)); });
        QObject::connect(edit, &QLineEdit::textEdited, &options,
                         [&options, id](const QString& t) { options.setText(id, t); });
    } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
        // The range is set first so that a stored value is not clamped to the default range of 0
        // to 99.
        spin->setRange(row.minimum, row.maximum);
        follow(spin, options, id, [spin, &options, id] { spin->setValue(options.integer(id)); });
        QObject::connect(spin, &QSpinBox::valueChanged, &options, [&options, id](int v) { options.setInteger(id, v); });
    } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
        slider->setRange(row.minimum, row.maximum);
        follow(slider, options, id, [slider, &options, id] { slider->setValue(options.integer(id)); });
        QObject::connect(slider, &QSlider::valueChanged, &options,
                         [&options, id](int v) { options.setInteger(id, v); });
    } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
        // A combo box is handled by kind: colour swatches, the chosen text, or otherwise the item
        // index.
        if (row.kind == OptionKind::Colour)
            bindColour(box, options, id);
        else if (row.kind == OptionKind::Text)
            bindTextList(box, options, id);
        else
            bindList(box, options, id);
    } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
        // Items are added once, at binding; unlike bindList, later changes to the item list are
        // not followed.
        list->addItems(options.items(id));
        follow(list, options, id, [list, &options, id] { list->setCurrentRow(options.integer(id)); });
        QObject::connect(list, &QListWidget::currentRowChanged, &options,
                         [&options, id](int r) { options.setInteger(id, r); });
    } else if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
        // The options keep the group exclusive; the button alone must be able to show "not ticked".
        radio->setAutoExclusive(false);
        follow(radio, options, id, [radio, &options, id] { radio->setChecked(options.flag(id)); });
        QObject::connect(radio, &QRadioButton::clicked, &options, [radio, &options, id] {
            // Clicking a button that is already ticked keeps it ticked and writes true again.
            radio->setChecked(true);
            options.setFlag(id, true);
        });
    } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        follow(check, options, id, [check, &options, id] { check->setChecked(options.flag(id)); });
        // toggled also fires for changes made by the program, but those happen only in blocked
        // show steps.
        QObject::connect(check, &QCheckBox::toggled, &options, [&options, id](bool on) { options.setFlag(id, on); });
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
        follow(memo, options, id, [memo, &options, id] {
            const QString text = options.lines(id).join(u'\n');
            // Comparing first avoids replacing the document when it already matches, as when the
            // user's own edit comes back through Options. Replacing it would reset the cursor.
            if (memo->toPlainText() != text)
                memo->setPlainText(text);
        });
        QObject::connect(memo, &QPlainTextEdit::textChanged, &options, [memo, &options, id] {
            const QString text = memo->toPlainText();
            // An empty editor stores no lines, since splitting an empty string yields one empty
            // line; e.g. "a\nb" stores two lines.
            options.setLines(id, text.isEmpty() ? QStringList() : text.split(u'\n'));
        });
    }
}

}  // namespace

void bindOptionControls(QWidget* root, Options& options) {
    // findChildren searches all descendants, so controls inside pages, group boxes and stacks are
    // reached. A widget whose name matches but whose type no branch handles stays unbound.
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (const OptionRow* row = rowForKey(widget->objectName()))
            bindControl(widget, *row, options);
    }
}
