#pragma once

#include <QDialog>

class LibraryTable;
class Options;
class Prompt;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTreeWidget;

// The tag window `ID3TagsF`: a summary, the front cover, the ID3v1 fields and the ID3v2 frames of one file, with
// its MPEG information. It only displays: nothing typed into it is written anywhere.
class ID3TagsForm : public QDialog {
    Q_OBJECT
public:
    ID3TagsForm(LibraryTable& table, Prompt& prompt, Options& options, QWidget* parent = nullptr);

    // Fills the window for `path`. A file that is not there asks the missing-file question instead: false.
    bool fill(const QString& path);
    // Fills the window and shows it modally, centred on the screen.
    void ShowTagWindow(const QString& path);

private:
    void fitPropertyColumn();
    QWidget* buildSummaryPage();
    QWidget* buildCoverPage();
    QWidget* buildVersion1Page();
    QWidget* buildVersion2Page();
    // The selected summary row's value on the clipboard; nothing without a selected row.
    void copySelectedValue();

    LibraryTable& m_table;
    Prompt& m_prompt;
    Options& m_options;

    QLineEdit* m_fileName = nullptr;
    QTabWidget* m_pages = nullptr;
    QTreeWidget* m_summary = nullptr;
    QLabel* m_cover = nullptr;

    QLineEdit* m_v1Title = nullptr;
    QLineEdit* m_v1Artist = nullptr;
    QLineEdit* m_v1Album = nullptr;
    QLineEdit* m_v1Year = nullptr;
    QComboBox* m_v1Genre = nullptr;
    QLineEdit* m_v1TrackNumber = nullptr;
    QPlainTextEdit* m_v1Comment = nullptr;

    QLineEdit* m_v2Title = nullptr;
    QLineEdit* m_v2Artist = nullptr;
    QLineEdit* m_v2Album = nullptr;
    QLineEdit* m_v2Year = nullptr;
    QComboBox* m_v2Genre = nullptr;
    QPlainTextEdit* m_v2Comment = nullptr;
    QLineEdit* m_v2Link = nullptr;
    QLineEdit* m_v2Composer = nullptr;
    QLineEdit* m_v2LeadArtist = nullptr;
    QLineEdit* m_v2Copyright = nullptr;
    QLineEdit* m_v2EncodedBy = nullptr;
    QLineEdit* m_v2TrackNumber = nullptr;
    QLineEdit* m_v2DiscNumber = nullptr;
    QLineEdit* m_v2Date = nullptr;
    QLineEdit* m_v2Isrc = nullptr;
};
