/*
 * Builds the loudness settings page from named controls: a check box and two spin boxes, each spin
 * box captioned by a label. The page reads and writes no option itself; the dialog binds the
 * controls by their names.
 */
#include "services/ui/loudness_settings_page.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "services/ui/named_widgets.h"

using namespace Qt::StringLiterals;

QWidget* loudnessSettingsPage() {
    auto* page = named(u"tabLoudness"_s, new QWidget);
    page->setWindowTitle(u"Громкость"_s);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(named(u"chNormalizeLoudness"_s, new QCheckBox(u"Выравнивать громкость треков"_s)));
    auto* form = new QFormLayout;
    const struct {
        const char* name;
        const char* caption;
    } rows[] = {{"eTargetLoudness", "Целевая громкость, LUFS:"}, {"eMaxTruePeak", "Предел пиков, dBTP:"}};
    for (const auto& row : rows) {
        // No range is set here; the binder gives a spin box the minimum and maximum of its
        // option's row.
        auto* field = named(QString::fromLatin1(row.name), new QSpinBox);
        auto* label = new QLabel(QString::fromUtf8(row.caption));
        label->setBuddy(field);
        // The accessible name is the caption without its final colon, e.g. "Предел пиков, dBTP:"
        // becomes "Предел пиков, dBTP".
        field->setAccessibleName(label->text().chopped(1));
        form->addRow(label, field);
    }
    layout->addLayout(form);
    auto* note = new QLabel(
        u"Громкость каждого трека измеряется при добавлении в базу данных (и командой «Анализ "
        "громкости» в меню списка файлов); трек без измерения звучит как записан."_s);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch();
    return page;
}
