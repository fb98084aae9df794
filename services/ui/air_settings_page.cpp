/*
 * Builds the "Эфир" settings page from three group boxes stacked on a vertical layout: silence
 * watch, start-up, and recording of the air. Captions go through addRow, which names each field
 * for screen readers. Only the two folder buttons are connected here; they ask for a folder
 * through the prompt and write it into the options. The spin boxes get suffixes but no ranges or
 * values here, and the page is returned with no parent.
 */
#include "services/ui/air_settings_page.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "services/options.h"
#include "services/prompt.h"
#include "services/ui/named_widgets.h"

using namespace Qt::StringLiterals;

namespace {

// A labelled row whose label also names the field for assistive technology.
void addRow(QFormLayout* form, const QString& caption, QWidget* field) {
    auto* label = new QLabel(caption);
    // The buddy lets the label's mnemonic move focus to the field.
    label->setBuddy(field);
    // chopped(1) drops the closing colon: "Порог тишины:" gives "Порог тишины".
    field->setAccessibleName(caption.chopped(1));
    // When the field passes its focus to an inner widget, as the folder field passes it to its
    // line edit, that widget gets the same name.
    if (QWidget* edit = field->focusProxy())
        edit->setAccessibleName(caption.chopped(1));
    form->addRow(label, field);
}

// A folder field with a button that picks the folder.
QWidget* folderField(const QString& name, const QString& buttonName, const QString& caption, Options& options, Opt id,
                     Prompt& prompt) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    // Zero margins keep the edit and button in line with the other fields of the form.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* edit = named(name, new QLineEdit);
    auto* choose = named(buttonName, new QPushButton(u"Обзор…"_s));
    choose->setAccessibleName(caption);
    layout->addWidget(edit, 1);
    layout->addWidget(choose);
    // options and prompt are captured by reference and must outlive the page; the box is the
    // context, so the connection ends with it. The dialog starts at the current folder, and a
    // cancelled choice leaves the option as it is.
    QObject::connect(choose, &QPushButton::clicked, box, [&options, &prompt, id, caption] {
        if (const auto folder = prompt.chooseFolder(caption, options.text(id)))
            options.setText(id, *folder);
    });
    // Focus passed to the edit lets the buddy label and addRow reach it.
    box->setFocusProxy(edit);
    return box;
}

}  // namespace

QWidget* airSettingsPage(Options& options, Prompt& prompt) {
    auto* p = named(u"tabAir"_s, new QWidget);
    p->setWindowTitle(u"Эфир"_s);
    auto* layout = new QVBoxLayout(p);

    auto* watch = named(u"gbSilence"_s, new QGroupBox(u"Тишина в эфире"_s));
    auto* watchLayout = new QVBoxLayout(watch);
    watchLayout->addWidget(named(u"chSilenceWatchdog"_s, new QCheckBox(u"Следить за тишиной в эфире"_s)));
    auto* watchForm = new QFormLayout;
    auto* threshold = named(u"eSilenceThreshold"_s, new QSpinBox);
    threshold->setSuffix(u" дБFS"_s);
    auto* seconds = named(u"eSilenceSeconds"_s, new QSpinBox);
    seconds->setSuffix(u" с"_s);
    addRow(watchForm, u"Порог тишины:"_s, threshold);
    addRow(watchForm, u"Длительность тишины:"_s, seconds);
    addRow(watchForm, u"Резервная папка:"_s,
           folderField(u"eFallbackFolder"_s, u"bFallbackFolder"_s, u"Выбрать резервную папку"_s, options,
                       Opt::eFallbackFolder, prompt));
    watchLayout->addLayout(watchForm);

    auto* start = named(u"gbStartOnAir"_s, new QGroupBox(u"Запуск"_s));
    auto* startLayout = new QVBoxLayout(start);
    startLayout->addWidget(named(u"chStartOnAir"_s, new QCheckBox(u"Выходить в эфир при запуске программы"_s)));
    startLayout->addWidget(named(u"chAutostart"_s, new QCheckBox(u"Запускать вместе с рабочим столом"_s)));

    auto* record = named(u"gbRecordAir"_s, new QGroupBox(u"Запись эфира"_s));
    auto* recordLayout = new QVBoxLayout(record);
    recordLayout->addWidget(named(u"chRecordAir"_s, new QCheckBox(u"Записывать эфир"_s)));
    auto* recordForm = new QFormLayout;
    addRow(recordForm, u"Папка записей:"_s,
           folderField(u"eRecordAirFolder"_s, u"bRecordAirFolder"_s, u"Выбрать папку записей эфира"_s, options,
                       Opt::eRecordAirFolder, prompt));
    auto* days = named(u"eRecordAirDays"_s, new QSpinBox);
    days->setSuffix(u" дн."_s);
    addRow(recordForm, u"Хранить записи:"_s, days);
    recordLayout->addLayout(recordForm);

    layout->addWidget(watch);
    layout->addWidget(start);
    layout->addWidget(record);
    // The stretch keeps the three groups at the top when the page is taller.
    layout->addStretch();
    return p;
}
