#pragma once

#include <QWidget>

#include <array>
#include <optional>

#include "library/library_import.h"
#include "library/track_record.h"

class GridFindDialog;
class LibraryGridView;
class LibrarySearch;
class LibraryModel;
class LibraryTable;
class PanelStatusBar;
class Prompt;
class QComboBox;
class QLineEdit;
class QMenu;
class QToolButton;

// The library area `sPanel5`: tool bar, search row, the grid over the table, the add-to-air strip and `sbDB`.
// Adding files, folders and drops, and reading tags again, run through the import job.
class LibraryPanel : public QWidget {
    Q_OBJECT
public:
    LibraryPanel(LibraryTable& table, ImportJob& import, LibrarySearch& search, Prompt& prompt,
                 QWidget* parent = nullptr);

    LibraryGridView* grid() const { return m_grid; }

    // The commands of the tool bar and the menus.
    void addFiles();
    void addFolder();
    void rereadSelectedTags();
    void setPresetNames(const QStringList& names);
    // The quick search's column by its item in `pmFindTableColumns` (0 artist, 1 title, 2 album); others are
    // ignored.
    void setSearchColumn(int item);
    void setStatusText(const QString& text);
    QString searchText() const;
    void setAddFilesStripVisible(bool visible);

Q_SIGNALS:
    // The add-to-air commands: the current row at the end, before the selected on-air entry, every row.
    void addToAirRequested();
    void insertToAirRequested();
    void addAllToAirRequested();
    // A double-click on a row, which is the current record by then.
    void rowDoubleClicked();
    // "Прослушать в проигрывателе": the current row, privately.
    void previewRequested();
    // The operator chose the quick search's column: its item.
    void searchColumnChosen(int item);
    // A preset chosen in the toolbar box (empty for the empty item).
    void presetChosen(const QString& name);
    // "Фильтровать по выбранной ячейке": the field of the selected cell and the current record's value in it.
    void filterByCell(LibraryField field, const QString& value);
    // The same command with no cell to take a value from (the filter left no rows, say): the dialog as it is.
    void filterDialogRequested();
    // The upkeep commands on the current row: remove it, delete its file from disk, show the file in its
    // folder, rename the file, show its tags.
    void removeRowRequested();
    void deleteFileRequested();
    void openFolderRequested();
    void renameRequested();
    void showTagsRequested();
    // "Анализ громкости": the library's files are to be measured.
    void loudnessAnalysisRequested();
    // An item of "Заменить ID3 данные ячейки на" chosen over the column of `field`: its caption into that field,
    // or (the default item) split into artist and title.
    void replaceFieldRequested(LibraryField field, const QString& caption);
    void splitIntoArtistAndTitleRequested(LibraryField field, const QString& caption);

private:
    QWidget* buildToolBar();
    QWidget* buildAddFilesStrip();
    void showImportResult(const QList<ImportJob::Failure>& failures);
    // The current cell's field and value go to the filter dialog (toolbar button and grid menu).
    void requestFilterByCell();
    QMenu* buildFileNameMenu();
    // The grid header's menu `pmGridColumns`: which field columns show.
    void buildColumnMenu();
    // The captions of "Заменить ID3 данные ячейки на" from the current row's file name and selected column.
    void updateFileNameMenu();
    std::optional<LibraryField> selectedField() const;

    LibraryTable& m_table;
    ImportJob& m_import;
    LibrarySearch& m_search;
    Prompt& m_prompt;
    LibraryModel* m_model = nullptr;
    LibraryGridView* m_grid = nullptr;
    GridFindDialog* m_findDialog = nullptr;
    PanelStatusBar* m_status = nullptr;
    QLineEdit* m_find = nullptr;
    QToolButton* m_searchColumnButton = nullptr;
    std::array<QAction*, 3> m_searchColumnItems{};
    QComboBox* m_presets = nullptr;
    QWidget* m_addFilesStrip = nullptr;
    // The file-name items and their captions as plain text (the items show them with "&" escaped).
    std::array<QAction*, 4> m_fileNameItems{};
    std::array<QString, 4> m_fileNameCaptions;
};
