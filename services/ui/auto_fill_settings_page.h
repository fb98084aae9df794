#pragma once

class QWidget;

// The settings page "Автозаполнение" (section tabAutoFill): auto-fill on or off, how many entries it keeps
// ahead, its pool (the whole library or a filter preset; the program fills the list) and the rotation windows.
QWidget* autoFillSettingsPage();
