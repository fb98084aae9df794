/*
 * Carries out maintenance actions on the library table: removing the current row, deleting or
 * renaming its file, replacing or splitting its artist and title, and two sweeps over all rows
 * that change a path prefix or drop rows whose files are gone. Questions and warnings go through
 * Prompt, and events go through EventLog. Both sweeps run through sweep, which walks a snapshot of
 * row IDs in blocks inside one storeTogether call with the table's signals blocked. It logs the
 * collected lines only when storing succeeded, then refreshes the table once.
 */
#include "library/library_maintenance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSignalBlocker>

#include <algorithm>
#include <array>
#include <span>

#include "library/file_name_fields.h"
#include "library/id3_tags.h"
#include "library/library_table.h"
#include "library/missing_track.h"
#include "services/event_log.h"
#include "services/options.h"
#include "services/prompt.h"

using namespace Qt::StringLiterals;

namespace {

const auto kCaption = u"Marvolin"_s;

// Rows read at a time, and between two reports of progress.
constexpr int kSweepBlock = 512;

QString quoted(const QString& text) {
    return u'"' + text + u'"';
}

// A path typed into the box; none when cancelled or empty (which is said).
std::optional<QString> askPath(Prompt& prompt, const QString& label, const QString& initial) {
    auto path = prompt.inputText(u"Изменение пути к файлам"_s, label, initial);
    if (path && path->isEmpty()) {
        prompt.message(kCaption, u"Путь к файлам введен некорректно"_s, Prompt::Icon::Warning);
        return std::nullopt;
    }
    return path;
}

}  // namespace

bool IsValidFileName(const QString& name) {
    static const QString forbidden = u"\\/:*?\"<>|"_s;
    return std::none_of(name.begin(), name.end(), [](QChar c) { return forbidden.contains(c); });
}

LibraryMaintenance::LibraryMaintenance(LibraryTable& table, EventLog& log, Prompt& prompt, Options& options,
                                       QObject* parent)
    : QObject(parent), m_table(table), m_log(log), m_prompt(prompt), m_options(options) {}

void LibraryMaintenance::removeCurrentRow() {
    if (!m_table.isOpen() || m_table.currentRow() < 0)
        return;
    // The question is asked only when the option is set; otherwise the row is removed at once.
    if (m_options.flag(Opt::chNotifyDeleteFileFromDB) &&
        !m_prompt.askYesNo(kCaption, u"Вы действительно хотите удалить файл из базы данных?"_s))
        return;
    // The grid row is turned into its record ID before deleting; refresh then reloads the view.
    m_table.deleteRecord(m_table.idAt(m_table.currentRow()));
    m_table.refresh();
}

void LibraryMaintenance::deleteCurrentFile() {
    const auto record = m_table.isOpen() ? m_table.currentRecord() : std::nullopt;
    if (!record || !m_prompt.askYesNo(u"Подтверждение"_s, u"Вы действительно хотите удалить файл с диска?"_s,
                                      Prompt::Icon::Information))
        return;
    // A file already gone from disk goes to the missing-track flow instead of a removal that would
    // fail.
    if (!QFileInfo::exists(record->File)) {
        ConfirmRemoveMissingTrack(m_table, m_prompt, record->File);
        return;
    }
    QFile file(record->File);
    // On failure the row stays, and QFile's own error text is shown with the path.
    if (!file.remove()) {
        m_prompt.message(kCaption, u"Не удалось удалить файл "_s + quoted(record->File) + u":\n"_s + file.errorString(),
                         Prompt::Icon::Warning);
        return;
    }
    // The event is logged and the row deleted only once the file has really been removed.
    m_log.LogEvent(u"Файл "_s + quoted(record->File) + u" удален с диска"_s);
    m_table.deleteRecord(record->ID);
    m_table.refresh();
}

void LibraryMaintenance::renameCurrentFile() {
    const auto record = m_table.isOpen() ? m_table.currentRecord() : std::nullopt;
    if (!record)
        return;
    const QFileInfo old(record->File);
    const auto name = m_prompt.inputText(u"Переименовывание файла"_s, u"Введите новое имя:"_s, old.fileName());
    if (!name)
        return;
    if (name->isEmpty()) {
        m_prompt.message(kCaption, u"Введите корректно новое имя файла"_s, Prompt::Icon::Warning);
        return;
    }
    if (!IsValidFileName(*name)) {
        m_prompt.message(kCaption,
                         u"Имя файла "_s + quoted(*name) +
                             u" некорректно!\r\nНельзя использовать символы \"\\ / : * . ? \" < > |\" в имени файла."_s,
                         Prompt::Icon::Warning);
        return;
    }
    // The typed name replaces the whole file name, extension included, in the same folder; folder
    // "C:/Music" and name "b.mp3" give "C:\Music\b.mp3" on Windows.
    const QString renamed = QDir::toNativeSeparators(old.path() + u'/' + *name);
    // A failed rename leaves the row as it is, without a word.
    if (QFile::rename(record->File, renamed))
        m_table.updateFields(record->ID, {{LibraryField::File, renamed}});
}

bool LibraryMaintenance::sweep(const QString& name, const SweepProgress& progress,
                               const std::function<void(qint64, const QString&, QStringList&)>& visit) {
    // IDs are collected first, in the table's row order, so the walk runs over a fixed list even
    // while visit deletes rows or changes their paths.
    std::vector<qint64> ids;
    ids.reserve(static_cast<size_t>(m_table.recordCount()));
    for (int row = 0; row < m_table.recordCount(); ++row)
        ids.push_back(m_table.idAt(row));
    const int total = static_cast<int>(ids.size());
    int done = 0;
    bool stopped = false;
    // The log tells only what was stored.
    QStringList lines;
    bool stored = false;
    {
        // The grid reloads once, at the end.
        const QSignalBlocker quiet(&m_table);
        stored = m_table.storeTogether([&] {
            // progress is asked before each block, and false stops the loop with stopped set; a
            // null progress never stops it. With 1300 rows the blocks are 512, 512 and 276, and
            // progress sees done as 0, 512 and 1024.
            while (done < total && !(stopped = progress && !progress(done, total))) {
                const auto block = std::span(ids).subspan(static_cast<size_t>(done),
                                                          static_cast<size_t>(std::min(kSweepBlock, total - done)));
                // They come back in the database's order; the sweep keeps the table's.
                QHash<qint64, QString> fileOf;
                for (const auto& [id, file] : m_table.files(block))
                    fileOf.insert(id, file);
                // IDs for which no file came back are skipped.
                for (qint64 id : block)
                    if (const auto found = fileOf.constFind(id); found != fileOf.cend())
                        visit(id, found.value(), lines);
                done += static_cast<int>(block.size());
            }
        });
    }
    if (stored)
        m_log.LogEvents(lines);
    // Runs after the blocker is gone, whether storing succeeded or not, so the grid reloads
    // exactly once.
    m_table.refresh();
    if (!stored) {
        m_log.LogError(name + u": не удалось сохранить изменения в базе данных"_s);
        m_prompt.message(kCaption, name + u": не удалось сохранить изменения в базе данных"_s, Prompt::Icon::Warning);
        return false;
    }
    // Reached only when storing succeeded, so a cut-short sweep logs how far it got rather than a
    // failure.
    if (stopped) {
        m_log.LogEvent(name + u" прервано: обработано "_s + QString::number(done) + u" из "_s + QString::number(total) +
                       u" файлов"_s);
        return false;
    }
    // The closing total/total report is made only on a full run.
    if (progress)
        progress(total, total);
    m_prompt.message(kCaption, name + u" завершено"_s, Prompt::Icon::Information);
    return true;
}

void LibraryMaintenance::ChangeFilePaths(const SweepProgress& progress) {
    if (!m_table.isOpen())
        return;
    const auto name = u"Массовое изменение пути файлов"_s;
    m_log.LogEvent(name);
    const auto current = m_table.currentRecord();
    // The old path is offered as the current record's folder, or empty when there is no current
    // record.
    const auto oldPath =
        askPath(m_prompt, u"Введите старый путь:"_s, current ? QFileInfo(current->File).path() : QString());
    // The second box appears only when the first gave a usable path.
    const auto newPath = oldPath ? askPath(m_prompt, u"Введите новый путь:"_s, QString()) : std::nullopt;
    if (!newPath)
        return;
    sweep(name, progress, [&](qint64 id, const QString& file, QStringList& lines) {
        // Found by exact case; then every occurrence is replaced, whatever its case.
        if (!file.contains(*oldPath, Qt::CaseSensitive))
            return;
        QString changed = file;
        // With old "D:/Music" and new "E:/Audio", "D:/Music/a.mp3" becomes "E:/Audio/a.mp3".
        changed.replace(*oldPath, *newPath, Qt::CaseInsensitive);
        // A line is logged only for a row whose update succeeded.
        if (m_table.updateFields(id, {{LibraryField::File, changed}}))
            lines << u"Путь файла "_s + quoted(file) + u" изменен на "_s + quoted(changed);
    });
}

void LibraryMaintenance::DeleteMissingFiles(const SweepProgress& progress) {
    if (!m_table.isOpen())
        return;
    const auto name = u"Удаление несуществующих файлов"_s;
    m_log.LogEvent(name);
    sweep(name, progress, [&](qint64 id, const QString& file, QStringList& lines) {
        // Existence is checked on disk at sweep time; the row is dropped, and logged, only for a
        // missing file whose deletion succeeded.
        if (!QFileInfo::exists(file) && m_table.deleteRecord(id))
            lines << u"Файл "_s + quoted(file) + u" удален из базы данных"_s;
    });
}

void LibraryMaintenance::replaceField(LibraryField field, const QString& caption) {
    // Only Artist and Title can be replaced; any other field, or no current row, does nothing.
    if (!m_table.isOpen() || m_table.currentRow() < 0 ||
        (field != LibraryField::Artist && field != LibraryField::Title))
        return;
    m_table.applyUserEdit(m_table.idAt(m_table.currentRow()), field, caption);
}

void LibraryMaintenance::splitIntoArtistAndTitle(LibraryField field, const QString& caption) {
    auto record = m_table.isOpen() ? m_table.currentRecord() : std::nullopt;
    if (!record)
        return;
    // When the caption yields no artist, only Title is set and the row keeps its artist.
    const ArtistAndTitle parts = splitArtistAndTitle(caption);
    std::vector<std::pair<LibraryField, QVariant>> values;
    if (parts.artist) {
        record->Artist = *parts.artist;
        values.emplace_back(LibraryField::Artist, *parts.artist);
    }
    record->Title = parts.title;
    values.emplace_back(LibraryField::Title, parts.title);
    // The tag write gets the record with the new values already set, and it runs before the row is
    // stored; other fields write nothing to the file.
    if (field == LibraryField::Artist || field == LibraryField::Title)
        TagWriteBack(*record, field);
    // The row is updated even if the tag write above failed, so row and tag can then disagree.
    m_table.updateFields(record->ID, values);
}
