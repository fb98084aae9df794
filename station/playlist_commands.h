#pragma once

#include <QObject>
#include <QString>

#include <random>
#include <vector>

#include "services/text_files.h"

class EventLog;
class LibraryTable;
class OnAirList;
class Options;
class Prompt;

// The operations on the on-air list: adding tracks from the library, removing, clearing, reordering, shuffling,
// searching, bringing tag data up to date, and the playlist files. GUI thread.
class PlaylistCommands : public QObject {
    Q_OBJECT
public:
    enum class SearchColumn {
        Artist,
        Title,
    };

    PlaylistCommands(OnAirList& list, LibraryTable& library, EventLog& log, Prompt& prompt, Options& options,
                     QObject* parent = nullptr);

    // Appends the library's current record; `path` is its file.
    void AddToAir(const QString& path);
    // Inserts the library's current record before the selected entry (appends with fewer than two entries or
    // no selection).
    void InsertToAir(const QString& path);
    // Appends every library row under the filter, in the library's order.
    void addAllToAir();
    // Appends the current record / inserts it: the library-side commands.
    void addCurrentRecord();
    // A double-click on a library row: what the operator's option says (0 pre-listens, 1 adds it to air).
    void libraryRowActivated();
    // Pre-listening to the library's current record, or to the selected on-air entry (nothing without one).
    void previewCurrentRecord();
    void previewSelectedEntry();
    void insertCurrentRecord();
    // Library rows dragged onto the list, put before entry `before` (at the end when -1).
    void dropLibraryRows(const std::vector<qint64>& ids, int before);

    void RemoveFromAir(const QString& path);
    void removeSelected();
    void clear();
    void refresh();
    void moveAfterCurrent();
    void shuffle();
    // A drag within the list: the entry at `from` ends at index `to`.
    void dragEntry(int from, int to);
    void showCurrent();
    void updateTagData();
    void findInLibrary();
    void search(const QString& text);
    void searchNext(const QString& text);
    void setSearchColumn(SearchColumn column) { m_searchColumn = column; }
    SearchColumn searchColumn() const { return m_searchColumn; }

    // False, with the reason in Errors.txt, when the file could not be written; the old file then stays. By the
    // extension, an M3U, M3U8 or PLS list is written instead of the program's own.
    bool SavePlaylist(const QString& path);
    // By the extension, an M3U, M3U8 or PLS list: its files that are not in the library are added to it first,
    // and the names that are no existing file are told in one message at the end.
    void LoadPlaylist(const QString& path);
    void saveWithDialog();
    void loadWithDialog();

    // Seeds the shuffle, for tests.
    void seedShuffle(unsigned seed) { m_random.seed(seed); }

Q_SIGNALS:
    // A listed file the library lacks should be added to it, as the library's own commands do, before this returns.
    void addToLibrary(const QString& path);
    // The now-playing panel should show the list anew.
    void ShowNowPlaying();
    // The entry on air was selected and should be brought into view, with the focus on the list.
    void currentShown(int index);
    // The operator wants to hear this file privately.
    void previewRequested(const QString& path);
    // "Обновить": the entry on air and the listener count should go to the web site again.
    void refreshed();

private:
    // False, after asking whether its row should go, when the file is missing.
    bool fileIsThere(const QString& path);
    void logAdded(const QString& path);
    void select(int from, const QString& text);
    void loadForeign(const QString& path);
    // A list file that is no text file is set aside, logged and told.
    void setAside(const QString& path, TextRefusal why);

    OnAirList& m_list;
    LibraryTable& m_library;
    EventLog& m_log;
    Prompt& m_prompt;
    Options& m_options;
    SearchColumn m_searchColumn = SearchColumn::Title;
    std::mt19937 m_random{std::random_device{}()};
};
