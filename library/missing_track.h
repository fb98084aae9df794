#pragma once

#include <QString>

class LibraryTable;
class Prompt;

// A file that is to go on air, be pre-listened or shown no longer exists: "Файл "…" не найден. Удалить его из
// базы данных?"; Yes removes its row (DeleteTrackByFile). True for Yes.
bool ConfirmRemoveMissingTrack(LibraryTable& table, Prompt& prompt, const QString& path);

// Removes the first row, under the filter and in the current order, whose File is `path`; the grid reloads and
// the status shows the new count.
void DeleteTrackByFile(LibraryTable& table, const QString& path);
