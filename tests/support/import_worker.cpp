// Imports a folder into a library database, printing one line per stored file; the kill test ends it midway.
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include "library/library_import.h"
#include "library/library_table.h"
#include "services/event_log.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return 2;
    EventLog log(QFileInfo(args[1]).path());
    LibraryTable table(args[1], log);
    table.OpenLibrary();
    if (!table.isOpen())
        return 1;
    LibraryImport import(table, [] { return TagTextCleaner(); });
    QTextStream out(stdout);
    for (const QString& file : LibraryImport::ImportFolder(args[2])) {
        import.AddFileToLibrary(file);
        out << file << '\n';
        out.flush();
    }
    return 0;
}
