#include <QApplication>

#include "app/app_constants.h"
#include "app/application.h"
#include "app/main_form.h"
#include "app/russian_ui.h"
#include "app/termination_signals.h"
#include "audio/engine/open_file_limit.h"
#include "services/ui/dialog_prompt.h"

int main(int argc, char** argv) {
    engine::raiseOpenFileLimit();
    QApplication qapp(argc, argv);
    // No display name: it would be appended to every window's caption.
    QApplication::setApplicationName(QString::fromLatin1(AppName));
    speakRussian(qapp);
    // The tray icon keeps the program alive while its windows are hidden; only the main window ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    // Before the slow start-up (database, plugins): a SIGTERM during it waits for the event loop instead of
    // killing the program half-started.
    TerminationSignals signals;

    DialogPrompt prompt;
    Application app(QApplication::applicationDirPath() + u'/', prompt);
    prompt.setOwner(&app.mainWindow());
    QObject::connect(&signals, &TerminationSignals::terminationRequested, &app, &Application::terminate);
    QObject::connect(&app, &Application::quitRequested, &qapp, &QApplication::quit, Qt::QueuedConnection);
    app.show();
    return QApplication::exec();
}
