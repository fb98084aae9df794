/*
 * Builds the main popup menu, owned by the given widget. From top to bottom it holds the station
 * items, the library and stream items, the settings and events items, a Tools and a Help submenu,
 * and quit, with separators between groups. Each action is returned in MainMenu so callers can
 * connect to it; nothing is wired here.
 */
#include "app/main_menu.h"

#include <QAction>
#include <QMenu>

#include "services/ui/named_widgets.h"

using namespace Qt::StringLiterals;

namespace {

// Both the submenu and the action that opens it carry the name, so a lookup by objectName finds
// either.
QMenu* submenu(QMenu* menu, const QString& name, const QString& caption) {
    QMenu* sub = menu->addMenu(caption);
    sub->setObjectName(name);
    sub->menuAction()->setObjectName(name);
    return sub;
}

}  // namespace

MainMenu buildMainMenu(QWidget* owner) {
    MainMenu m;
    QMenu* menu = m.menu = new QMenu(owner);
    menu->setObjectName(u"pmMain"_s);
    m.startStation = menuItem(menu, u"N20"_s, u"Запустить радио"_s);
    m.pauseStation = menuItem(menu, u"N22"_s, u"Приостановить воспроизведение"_s);
    m.stopStation = menuItem(menu, u"N23"_s, u"Остановить радио"_s);
    menu->addSeparator();
    m.openLibrary = menuItem(menu, u"N1"_s, u"Загрузить базу данных"_s);
    // Only this item passes false as the fourth argument of menuItem.
    m.copyRadioUrl = menuItem(menu, u"miRadioURL"_s, u"Ссылка на радиопоток"_s, false);
    m.showListeners = menuItem(menu, u"N11"_s, u"Слушатели радио..."_s);
    m.showSchedule = menuItem(menu, u"miSchedule"_s, u"Расписание..."_s);
    menu->addSeparator();
    m.showSettings = menuItem(menu, u"nSettingsShow"_s, u"Настройки..."_s);
    m.showEvents = menuItem(menu, u"N31"_s, u"События..."_s);
    QMenu* tools = submenu(menu, u"N33"_s, u"Инструменты"_s);
    m.changeFilePaths = menuItem(tools, u"N35"_s, u"Массовая замена пути файлов"_s);
    m.deleteMissingFiles = menuItem(tools, u"N36"_s, u"Удалить из базы данных несуществующие файлы"_s);
    QMenu* help = submenu(menu, u"N10"_s, u"Помощь"_s);
    m.homePage = menuItem(help, u"N45"_s, u"Домашняя страница"_s);
    m.checkUpdates = menuItem(help, u"N47"_s, u"Проверить наличие новой версии"_s);
    m.about = menuItem(help, u"N44"_s, u"О программе"_s);
    menu->addSeparator();
    m.quit = menuItem(menu, u"N3"_s, u"Закрыть радиостанцию"_s);
    // The struct is returned by value. The QMenu and its actions belong to owner's object tree.
    return m;
}
