#include "library/library_import.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

#include "library/id3_tags.h"
#include "library/library_table.h"

using namespace Qt::StringLiterals;

namespace {

// A slice this long keeps the window responsive while the import runs.
constexpr int kSliceMs = 30;
// Reading a large table's order again after every slice would cost more than the slice: the view follows the
// import this often.
constexpr int kShowMs = 250;

// The time a row is added, to the second it is stored with: the local time is worked out once a second, not for
// every file of an import.
QDateTime addedNow() {
    static thread_local qint64 second = -1;
    static thread_local QDateTime local;
    if (const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000; now != second) {
        second = now;
        local = QDateTime::fromMSecsSinceEpoch(now * 1000);
    }
    return local;
}

void listFolder(const QString& folder, QSet<QString>& visited, QStringList& files) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    visited.insert(canonical);
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir())
            listFolder(entry.filePath(), visited, files);
        else if (entry.fileName().endsWith(u".mp3"_s, Qt::CaseInsensitive))
            files << entry.filePath();
    }
}

// The fields a row takes from its file's tags.
std::vector<std::pair<LibraryField, QVariant>> tagFields(const FileTags& tags) {
    return {{LibraryField::Artist, tags.artist},     {LibraryField::Title, tags.title},
            {LibraryField::Genre, tags.genre},       {LibraryField::Year, tags.year},
            {LibraryField::Duration, tags.duration}, {LibraryField::Bitrate, tags.bitrate},
            {LibraryField::Album, tags.album}};
}

}  // namespace

LibraryImport::LibraryImport(LibraryTable& table, CleanerSource cleaner)
    : m_table(table), m_cleaner(std::move(cleaner)) {}

QStringList LibraryImport::ImportFolder(const QString& folder) {
    QStringList files;
    QSet<QString> visited;
    listFolder(folder, visited, files);
    return files;
}

LibraryImport::Outcome LibraryImport::AddFileToLibrary(const QString& path, QString* error) {
    if (!m_table.isOpen() || !QFileInfo(path).isFile())
        return Outcome::NotAFile;
    TagReadResult read;
    read.tags = readFileTags(path, m_cleaner(), &read.error);
    return addFile(path, read, error);
}

LibraryImport::Outcome LibraryImport::addFile(const QString& path, const TagReadResult& read, QString* error) {
    // Tags read mean the file was there a moment ago, on a worker: only a file without them is looked at again.
    if (!m_table.isOpen() || (!read.tags && !QFileInfo(path).isFile()))
        return Outcome::NotAFile;
    // Importing a folder again must not add rows of placeholders beside the ones it has.
    if (const auto id = m_table.LookupTrackID(path)) {
        m_lastLocated = id;
        m_lastStored = id;
        return fillRow(*id, read, error) ? Outcome::Refreshed : Outcome::TagsFailed;
    }
    // A file with nothing to play would only stand in the list as a row of dashes and stop the air.
    if (!read.tags) {
        if (error)
            *error = read.error;
        return Outcome::LeftOut;
    }
    TrackRecord row;
    row.File = path;
    row.Artist = u"-"_s;
    row.Title = u"-"_s;
    row.Genre = u"N/A"_s;
    row.Album = u"-"_s;
    row.DateAdded = addedNow();
    row.CategoryID = 1;
    if (!m_table.filtered()) {
        // No row carried the path, so the new one is the first that does: it is stored with its tags at once, which
        // ends the same as placeholders filled afterwards.
        for (const auto& [field, value] : tagFields(*read.tags))
            row.setValue(field, value);
        m_lastStored = m_table.appendRecord(row);
        m_lastLocated = m_lastStored;
        if (!m_lastStored && error)
            *error = u"не удалось записать в базу данных"_s;
        return m_lastStored ? Outcome::Added : Outcome::LeftOut;
    }
    // The placeholder row and its tags are stored together.
    LibraryTable::Changes changes(m_table);
    m_lastStored = m_table.appendRecord(row);
    const bool tagged = m_lastStored && fillLocatedRow(path, read, error);
    changes.commit();
    if (!m_lastStored) {
        if (error)
            *error = u"не удалось записать в базу данных"_s;
        return Outcome::LeftOut;
    }
    return tagged ? Outcome::Added : Outcome::TagsFailed;
}

bool LibraryImport::ReadTagsIntoRecord(const QString& path, QString* error) {
    TagReadResult read;
    read.tags = readFileTags(path, m_cleaner(), &read.error);
    return fillLocatedRow(path, read, error);
}

bool LibraryImport::fillLocatedRow(const QString& path, const TagReadResult& read, QString* error) {
    const auto id = m_table.LookupTrackID(path);
    if (!id)
        return true;
    m_lastLocated = id;
    return fillRow(*id, read, error);
}

bool LibraryImport::fillRow(qint64 id, const TagReadResult& read, QString* error) {
    const auto& tags = read.tags;
    if (!tags) {
        if (error)
            *error = read.error;
        return false;
    }
    return m_table.updateFields(id, tagFields(*tags));
}

ImportJob::ImportJob(LibraryTable& table, LibraryImport& import, QObject* parent)
    : QObject(parent), m_table(table), m_import(import) {
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &ImportJob::runSlice);
}

void ImportJob::addPaths(const QStringList& paths) {
    std::deque<Task> tasks;
    for (const QString& path : paths) {
        if (QFileInfo(path).isDir()) {
            for (const QString& file : LibraryImport::ImportFolder(path))
                tasks.push_back({file});
        } else {
            tasks.push_back({path});
        }
    }
    enqueue(std::move(tasks));
}

void ImportJob::rereadRows(const std::vector<qint64>& ids) {
    std::deque<Task> tasks;
    for (qint64 id : ids)
        if (const auto row = m_table.record(id))
            tasks.push_back({row->File, id});
    enqueue(std::move(tasks));
}

void ImportJob::enqueue(std::deque<Task> tasks) {
    if (!m_table.isOpen() || tasks.empty())
        return;
    if (!isRunning()) {
        m_done = 0;
        m_total = 0;
        m_failures.clear();
        m_rows.clear();
        m_sinceShown.start();
        m_prefetch = std::make_unique<TagPrefetch>(m_import.cleaner());
        m_timer.start();
    }
    QStringList paths;
    for (const Task& task : tasks)
        paths << task.path;
    m_prefetch->add(paths);
    m_total += static_cast<int>(tasks.size());
    m_tasks.insert(m_tasks.end(), tasks.begin(), tasks.end());
    Q_EMIT progress(m_done, m_total);
}

void ImportJob::cancel() {
    m_tasks.clear();
    if (isRunning())
        finish();
}

void ImportJob::runSlice() {
    QElapsedTimer slice;
    slice.start();
    // One slice is stored as one transaction: a commit per file would cost more than reading the file.
    LibraryTable::Changes changes(m_table);
    while (!m_tasks.empty() && slice.elapsed() < kSliceMs) {
        const Task task = m_tasks.front();
        m_tasks.pop_front();
        const TagReadResult read = m_prefetch->take();
        QString error;
        using Outcome = LibraryImport::Outcome;
        const Outcome outcome =
            task.id ? (m_import.fillRow(task.id, read, &error) ? Outcome::Refreshed : Outcome::TagsFailed)
                    : m_import.addFile(task.path, read, &error);
        if (outcome == Outcome::LeftOut || outcome == Outcome::TagsFailed)
            m_failures.push_back({task.path, error, outcome == Outcome::TagsFailed});
        else if (outcome != Outcome::NotAFile)
            m_rows.push_back(task.id ? task.id : *m_import.lastStored());
        ++m_done;
        m_unshown = true;
    }
    changes.commit();
    if (m_tasks.empty() || m_sinceShown.elapsed() >= kShowMs)
        showStored();
    Q_EMIT progress(m_done, m_total);
    // A cancel from a progress handler has finished the job already.
    if (m_tasks.empty() && isRunning())
        finish();
}

void ImportJob::showStored() {
    m_unshown = false;
    m_sinceShown.start();
    m_table.refresh();
    if (const auto located = m_import.lastLocated())
        m_table.setCurrentRow(m_table.rowOf(*located));
    m_table.UpdateLibraryStatus();
}

void ImportJob::finish() {
    m_timer.stop();
    m_prefetch.reset();
    if (m_unshown)
        showStored();
    Q_EMIT rowsImported(m_rows);
    Q_EMIT finished(m_failures);
}
