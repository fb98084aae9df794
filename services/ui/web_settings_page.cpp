/*
 * Builds the "Веб-страница" settings page as one widget with a vertical layout: two check boxes, a
 * password row in a form, and two word-wrapped hint labels, with a stretch at the end. Each
 * control that holds an option gets an object name through named(). The page is returned without a
 * parent, for its caller to place.
 */
#include "services/ui/web_settings_page.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include "services/ui/named_widgets.h"

using namespace Qt::StringLiterals;

QWidget* webSettingsPage() {
    auto* page = named(u"tabWeb"_s, new QWidget);
    page->setWindowTitle(u"Веб-страница"_s);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(named(u"chListenerPage"_s, new QCheckBox(u"Страница для слушателей"_s)));
    auto* pageHint = new QLabel(u"Адрес страницы: адрес радиопотока и /player."_s);
    pageHint->setWordWrap(true);
    layout->addWidget(pageHint);
    layout->addWidget(named(u"chRemoteControl"_s, new QCheckBox(u"Управление через браузер"_s)));
    auto* form = new QFormLayout;
    // Bound as a password: it never shows what is stored, and only a hash of what is typed is kept.
    auto* password = named(u"eRemotePassword"_s, new QLineEdit);
    auto* label = new QLabel(u"Пароль управления:"_s);
    // The buddy ties the caption to the field for focus, and the accessible name repeats the
    // caption without its colon.
    label->setBuddy(password);
    password->setAccessibleName(u"Пароль управления"_s);
    form->addRow(label, password);
    layout->addLayout(form);
    auto* controlHint = new QLabel(
        u"Управление открывается по адресу радиопотока и /control. Без пароля оно выключено. "
        u"Для доступа из интернета поставьте перед программой прокси-сервер с HTTPS."_s);
    controlHint->setWordWrap(true);
    layout->addWidget(controlHint);
    // The stretch takes any spare height, so the controls stay packed at the top of a tall page.
    layout->addStretch();
    return page;
}
