#pragma once

class QMenu;
class QWidget;

// The main menu `pmMain`, shown by the "Меню" button and the tray icon. Items whose commands the program does
// not have yet are disabled.
QMenu* buildMainMenu(QWidget* owner);
