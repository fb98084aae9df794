#pragma once

class QAction;
class QMenu;
class QWidget;

// The main menu `pmMain`, shown by the "Меню" button and the tray icon, with its items; each item carries its
// name as its objectName.
struct MainMenu {
    QMenu* menu = nullptr;
    QAction* startStation = nullptr;        // N20
    QAction* pauseStation = nullptr;        // N22
    QAction* stopStation = nullptr;         // N23
    QAction* openLibrary = nullptr;         // N1
    QAction* copyRadioUrl = nullptr;        // miRadioURL
    QAction* showListeners = nullptr;       // N11
    QAction* showSchedule = nullptr;        // miSchedule
    QAction* showSettings = nullptr;        // nSettingsShow
    QAction* showEvents = nullptr;          // N31
    QAction* changeFilePaths = nullptr;     // N35
    QAction* deleteMissingFiles = nullptr;  // N36
    QAction* homePage = nullptr;            // N45
    QAction* checkUpdates = nullptr;        // N47
    QAction* about = nullptr;               // N44
    QAction* quit = nullptr;                // N3
};

MainMenu buildMainMenu(QWidget* owner);
