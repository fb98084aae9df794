#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "library/id3_tags.h"
#include "library/tag_prefetch.h"

class LibraryTable;

// Adding files to the library: a row of placeholders is stored first, then the file's tags fill the first row
// that carries its path in the table's current order. A file that is empty or holds no MP3 audio gets no row.
class LibraryImport {
public:
    using CleanerSource = std::function<TagTextCleaner()>;

    enum class Outcome {
        Added,
        Refreshed,  // the path was in the library already: its row took the tags again
        NotAFile,
        LeftOut,     // empty, no MP3 audio, unreadable: no row
        TagsFailed,  // the path was in the library already and its row stays as it was
    };

    LibraryImport(LibraryTable& table, CleanerSource cleaner);

    // Adds one file; `error` says why it was left out or its tags could not be read.
    Outcome AddFileToLibrary(const QString& path, QString* error = nullptr);
    // The same with the file's tags read already.
    Outcome addFile(const QString& path, const TagReadResult& read, QString* error = nullptr);
    // Fills the first row of `path` from the file's tags; true when there is no such row.
    bool ReadTagsIntoRecord(const QString& path, QString* error = nullptr);
    // Fills the row `id` from its file's tags, read again.
    bool fillRow(qint64 id, const TagReadResult& read, QString* error = nullptr);

    TagTextCleaner cleaner() const { return m_cleaner(); }

    // The ID of the row the last ReadTagsIntoRecord found; the current record goes there when the view is
    // refreshed.
    std::optional<qint64> lastLocated() const { return m_lastLocated; }
    // The row the last addFile stored or refreshed.
    std::optional<qint64> lastStored() const { return m_lastStored; }

    // The "*.mp3" files (letter case not counting) of a folder and all its subfolders, depth first, each folder's
    // entries in the order the file system gives them. Folders reached again through links are skipped.
    static QStringList ImportFolder(const QString& folder);

private:
    bool fillLocatedRow(const QString& path, const TagReadResult& read, QString* error);

    LibraryTable& m_table;
    CleanerSource m_cleaner;
    std::optional<qint64> m_lastLocated;
    std::optional<qint64> m_lastStored;
};

// A long import that keeps the window alive: worker threads read the tags while the GUI thread stores the rows in
// short slices, one transaction each, with progress, cancelling and one report of the files left out or not read
// again. New requests join the running import.
class ImportJob : public QObject {
    Q_OBJECT
public:
    struct Failure {
        QString path;
        QString error;
        bool rowKept = false;  // the path has a row, which stays as it was; else the file was left out
    };

    ImportJob(LibraryTable& table, LibraryImport& import, QObject* parent = nullptr);

    // Files to add; folders among them are imported with their subfolders.
    void addPaths(const QStringList& paths);
    // Rows whose tags are read again.
    void rereadRows(const std::vector<qint64>& ids);
    void cancel();

    bool isRunning() const { return m_timer.isActive(); }
    int done() const { return m_done; }
    int total() const { return m_total; }

Q_SIGNALS:
    void progress(int done, int total);
    // Just before finished: the rows the job added or filled again from their tags, in the order it stored them.
    void rowsImported(const QList<qint64>& ids);
    // The job ran out of work or was cancelled.
    void finished(const QList<ImportJob::Failure>& failures);

private:
    struct Task {
        QString path;
        qint64 id = 0;  // a row to read again, or 0 to add `path`
    };
    std::unique_ptr<TagPrefetch> m_prefetch;  // reads the queued files' tags ahead

    void enqueue(std::deque<Task> tasks);
    void runSlice();
    // Shows the stored rows in the table's order and the status line.
    void showStored();
    void finish();

    LibraryTable& m_table;
    LibraryImport& m_import;
    QTimer m_timer;
    std::deque<Task> m_tasks;
    QList<Failure> m_failures;
    QList<qint64> m_rows;
    QElapsedTimer m_sinceShown;
    bool m_unshown = false;  // rows were stored since the table was last read again
    int m_done = 0;
    int m_total = 0;
};
