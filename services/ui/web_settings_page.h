#pragma once

class QWidget;

// The settings page "Веб-страница": the listener page, the remote control and its password.
QWidget* webSettingsPage();
