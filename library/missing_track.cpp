/*
 * Asks whether to drop a missing file's row and removes it through the table.
 */
#include "library/missing_track.h"

#include "library/library_table.h"
#include "services/prompt.h"

using namespace Qt::StringLiterals;

bool ConfirmRemoveMissingTrack(LibraryTable& table, Prompt& prompt, const QString& pathRef) {
    // A copy: the caller's text may belong to the row that goes.
    const QString path = pathRef;  // NOLINT(performance-unnecessary-copy-initialization)
    if (!prompt.askYesNo(u"Предупреждение"_s, u"Файл \""_s + path + u"\" не найден. Удалить его из базы данных?"_s,
                         Prompt::Icon::Question))
        return false;
    DeleteTrackByFile(table, path);
    return true;
}

void DeleteTrackByFile(LibraryTable& table, const QString& path) {
    // The row is deleted only when found; the refresh and status update run either way, so the
    // order is read again after a deletion.
    if (table.LocateTrack(path))
        table.deleteRecord(table.idAt(table.currentRow()));
    table.refresh();
    table.UpdateLibraryStatus();
}
