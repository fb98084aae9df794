#pragma once

class QMenu;
class QWidget;

// The regions of the main window with their controls, each control named as the program knows it. Controls
// whose commands the program does not have yet are disabled.

// `sPanel1`: the "Меню" button, the transport and settings buttons, and the now-playing area `sPanel2`.
QWidget* buildTopPanel(QMenu* mainMenu);
