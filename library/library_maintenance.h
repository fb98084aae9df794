#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include "library/track_record.h"

class EventLog;
class LibraryTable;
class Options;
class Prompt;

// Told how far a sweep has come (rows done of all); false stops it.
using SweepProgress = std::function<bool(int done, int total)>;

// False when `name` holds any of \ / : * ? " < > | (the dot is allowed).
bool IsValidFileName(const QString& name);

// The commands that keep the library in step with the disk: removing the current row, deleting or renaming its
// file, and the two sweeps over the rows under the filter. Each does nothing while the table is closed. GUI thread.
class LibraryMaintenance : public QObject {
    Q_OBJECT
public:
    LibraryMaintenance(LibraryTable& table, EventLog& log, Prompt& prompt, Options& options, QObject* parent = nullptr);

    // The current row leaves the library (after the question, when the notification option asks for it); the
    // file stays on disk.
    void removeCurrentRow();
    // The current row's file is deleted from disk, and its row with it. A file that cannot be deleted keeps both
    // and says why; a file that is already gone asks the missing-file question.
    void deleteCurrentFile();
    // The current row's file gets the name the operator types, in the same folder; the row follows only when
    // the file could be renamed.
    void renameCurrentFile();

    // Replaces the old path typed by the new one in every File under the filter that contains it.
    void ChangeFilePaths(const SweepProgress& progress = {});
    // Removes every row under the filter whose file does not exist.
    void DeleteMissingFiles(const SweepProgress& progress = {});

    // A caption of the file-name menu put into the current row's `field` (Artist or Title), tag first.
    void replaceField(LibraryField field, const QString& caption);
    // The caption split at its separators into Artist and Title; the tag is written for `field` when that is
    // one of them.
    void splitIntoArtistAndTitle(LibraryField field, const QString& caption);

private:
    // Visits the rows under the filter in blocks inside one transaction; `visit` is given each row's ID and
    // File and the log lines. Returns false when the sweep was stopped or could not be stored.
    bool sweep(const QString& name, const SweepProgress& progress,
               const std::function<void(qint64, const QString&, QStringList&)>& visit);

    LibraryTable& m_table;
    EventLog& m_log;
    Prompt& m_prompt;
    Options& m_options;
};
