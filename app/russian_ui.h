#pragma once

class QCoreApplication;
class QTranslator;

// Qt's own texts (standard buttons, file and input dialogs, the edit fields' menus) in Russian, and the Russian
// locale as the default, whatever the machine's locale. The translator belongs to `app`; null when Qt's Russian
// translations are not installed, and the texts then stay English.
QTranslator* speakRussian(QCoreApplication& app);
