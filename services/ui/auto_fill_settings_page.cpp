/*
 * Builds the "Автозаполнение" settings page: a check box, a form of four labelled fields built
 * from a table, and a note. No ranges, items or connections are set here; the page is returned
 * with no parent.
 */
#include "services/ui/auto_fill_settings_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "services/ui/named_widgets.h"

using namespace Qt::StringLiterals;

QWidget* autoFillSettingsPage() {
    auto* page = named(u"tabAutoFill"_s, new QWidget);
    page->setWindowTitle(u"Автозаполнение"_s);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(named(u"chAutoFill"_s, new QCheckBox(u"Дополнять эфир треками из библиотеки"_s)));
    auto* form = new QFormLayout;
    // The table keeps each caption beside its field; captions are UTF-8 C strings, converted with
    // fromUtf8.
    const struct {
        const char* caption;
        QWidget* field;
    } rows[] = {
        {"Треков в очереди:", named(u"eAutoFillAhead"_s, new QSpinBox)},
        {"Источник:", named(u"cbAutoFillPool"_s, new QComboBox)},
        {"Не повторять исполнителя, мин:", named(u"eArtistSeparation"_s, new QSpinBox)},
        {"Не повторять трек, мин:", named(u"eTitleSeparation"_s, new QSpinBox)},
    };
    for (const auto& row : rows) {
        auto* label = new QLabel(QString::fromUtf8(row.caption));
        label->setBuddy(row.field);
        // chopped(1) drops the colon: "Источник:" gives "Источник".
        row.field->setAccessibleName(label->text().chopped(1));
        form->addRow(label, row.field);
    }
    layout->addLayout(form);
    auto* note = new QLabel(
        u"Автозаполнение действует, когда проигранные песни остаются в списке "
        u"(«Настройка списка»)."_s);
    // Word wrap lets the long note break to the page's width.
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch();
    return page;
}
