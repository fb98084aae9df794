#include "app/main_menu.h"

#include <QAction>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

QAction* item(QMenu* menu, const QString& name, const QString& caption, bool enabled = false) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setEnabled(enabled);
    return action;
}

QMenu* submenu(QMenu* menu, const QString& name, const QString& caption) {
    QMenu* sub = menu->addMenu(caption);
    sub->setObjectName(name);
    sub->menuAction()->setObjectName(name);
    return sub;
}

}  // namespace

QMenu* buildMainMenu(QWidget* owner) {
    auto* menu = new QMenu(owner);
    menu->setObjectName(u"pmMain"_s);
    item(menu, u"N20"_s, u"Запустить радио"_s);
    item(menu, u"N22"_s, u"Приостановить воспроизведение"_s);
    item(menu, u"N23"_s, u"Остановить радио"_s);
    menu->addSeparator();
    item(menu, u"N1"_s, u"Загрузить базу данных"_s, true);
    item(menu, u"miRadioURL"_s, u"Ссылка на радиопоток"_s);
    item(menu, u"N11"_s, u"Слушатели радио..."_s);
    menu->addSeparator();
    item(menu, u"nSettingsShow"_s, u"Настройки..."_s, true);
    item(menu, u"N31"_s, u"События..."_s, true);
    QMenu* tools = submenu(menu, u"N33"_s, u"Инструменты"_s);
    item(tools, u"N35"_s, u"Массовая замена пути файлов"_s);
    item(tools, u"N36"_s, u"Удалить из базы данных несуществующие файлы"_s);
    QMenu* help = submenu(menu, u"N10"_s, u"Помощь"_s);
    item(help, u"N45"_s, u"Домашняя страница"_s);
    item(help, u"N47"_s, u"Проверить наличие новой версии"_s);
    item(help, u"N44"_s, u"О программе"_s);
    menu->addSeparator();
    item(menu, u"N3"_s, u"Закрыть радиостанцию"_s, true);
    return menu;
}
