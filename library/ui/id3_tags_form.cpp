/*
 * Builds and fills a read-only tag viewer for one audio file, with a summary tree, the front cover
 * and the ID3v1 and ID3v2 fields on four tabs. The constructor builds every page once. fill then
 * loads one path into those widgets: it reads tags through readTagDetails and appends loudness
 * rows taken from LibraryTable. ShowTagWindow calls fill, centres the dialog and runs it modally.
 * A path that no longer exists goes to ConfirmRemoveMissingTrack and is not shown. Besides
 * closing, the window's only action is copying a summary value to the clipboard.
 */
#include "library/ui/id3_tags_form.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

#include "library/library_table.h"
#include "library/missing_track.h"
#include "library/tag_details.h"
#include "services/options.h"
#include "services/ui/font_fit.h"
#include "services/ui/named_widgets.h"

using namespace Qt::StringLiterals;

namespace {

// Side of the square cover label in pixels. Larger pictures are scaled down to fit it, and the
// summary tree's minimum size is derived from it.
constexpr int kCoverSide = 320;
// Smallest width of the summary's property column, even when every name is narrower.
constexpr int kPropertyColumnWidth = 100;

// The window only shows: every field can be read and copied, none invites typing.
QLineEdit* field(QFormLayout* form, const QString& name, const QString& label) {
    auto* edit = named(name, new QLineEdit);
    edit->setReadOnly(true);
    form->addRow(label, edit);
    return edit;
}

// A genre shown with the genre list behind it; neither typing, the list, the wheel nor the arrow keys change it.
class GenreBox : public QComboBox {
public:
    // Editable so that setCurrentText can show a genre missing from the list. A non-editable box
    // would only select a matching item. The read-only line edit then keeps typing out.
    GenreBox() {
        setEditable(true);
        lineEdit()->setReadOnly(true);
    }
    // The list never opens, so no other genre can be picked from it.
    void showPopup() override {}

protected:
    // Ignored events pass on to the parent, so scrolling over the box or pressing keys like Esc
    // and Enter still reaches the dialog instead of changing the genre.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
    void keyPressEvent(QKeyEvent* event) override { event->ignore(); }
};

QComboBox* genreBox(QFormLayout* form, const QString& name) {
    auto* box = named(name, new GenreBox);
    form->addRow(u"Жанр:"_s, box);
    return box;
}

QPlainTextEdit* memo(QFormLayout* form, const QString& name) {
    auto* edit = named(name, new QPlainTextEdit);
    edit->setReadOnly(true);
    edit->setTabChangesFocus(true);
    // Limits the memo to about four text lines plus 12 pixels for frame and margins; with a line
    // spacing of 16 that is 76 pixels.
    edit->setMaximumHeight(edit->fontMetrics().lineSpacing() * 4 + 12);
    form->addRow(u"Комментарий:"_s, edit);
    return edit;
}

// Clearing first keeps repeated fills from stacking copies of the list. The text is set after the
// items so that a genre in the list becomes its current item.
void setGenre(QComboBox* box, const QStringList& items, const QString& text) {
    box->clear();
    box->addItems(items);
    box->setCurrentText(text);
}

}  // namespace

ID3TagsForm::ID3TagsForm(LibraryTable& table, Prompt& prompt, Options& options, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_table(table),
      m_prompt(prompt),
      m_options(options) {
    // The object names given here and to the child widgets identify them by name.
    setObjectName(u"ID3TagsF"_s);
    setWindowTitle(u"ID3"_s);
    setModal(true);

    m_fileName = named(u"eFileName"_s, new QLineEdit);
    m_fileName->setReadOnly(true);
    m_fileName->setAccessibleName(u"Файл"_s);
    m_pages = named(u"pcMain"_s, new QTabWidget);
    m_pages->setDocumentMode(true);
    // The order of this table is the tab order, and tab 0 (the summary) is the one selected below.
    const struct {
        QString name;
        QString caption;
        QWidget* page;
    } pages[] = {{u"tabMain"_s, u"Общее"_s, buildSummaryPage()},
                 {u"tabCover"_s, u"Обложка"_s, buildCoverPage()},
                 {u"tabID3v1"_s, u"ID3v1"_s, buildVersion1Page()},
                 {u"tabID3v2"_s, u"ID3v2"_s, buildVersion2Page()}};
    // The build methods leave the pages unnamed; each gets its name here as it is added.
    for (const auto& p : pages) {
        p.page->setObjectName(p.name);
        m_pages->addTab(p.page, p.caption);
    }
    m_pages->setCurrentIndex(0);

    // OK and Cancel give no different result: the window changes nothing either way.
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = named(u"bOk"_s, buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole));
    ok->setDefault(true);
    named(u"bCancel"_s, buttons->addButton(u"Отмена"_s, QDialogButtonBox::RejectRole));
    // Both only close the window.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_fileName);
    layout->addWidget(m_pages);
    layout->addWidget(buttons);
    // The dialog takes its layout's size hint and cannot be resized, matching the fixed-size
    // window hint above.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QWidget* ID3TagsForm::buildSummaryPage() {
    auto* page = new QWidget;
    m_summary = named(u"lvsummaryInfo"_s, new QTreeWidget);
    m_summary->setHeaderLabels({u"Свойство"_s, u"Значение"_s});
    // fitToFont is given the same column sizing that fill applies after loading rows.
    fitToFont(m_summary, [this] { fitPropertyColumn(); });
    m_summary->header()->setStretchLastSection(true);
    m_summary->setRootIsDecorated(false);
    m_summary->setSelectionMode(QAbstractItemView::SingleSelection);
    m_summary->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_summary->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Keeps the summary at least as tall as the cover and 80 pixels wider.
    m_summary->setMinimumSize(kCoverSide + 80, kCoverSide);
    auto* menu = new QMenu(m_summary);
    QAction* copy = menuItem(menu, u"N1"_s, u"Копировать"_s);
    copy->setShortcut(QKeySequence::Copy);
    // Ctrl+C copies a value only while the tree has focus, so it does not take the shortcut from
    // the line edits on other tabs.
    copy->setShortcutContext(Qt::WidgetShortcut);
    m_summary->addAction(copy);
    connect(copy, &QAction::triggered, this, &ID3TagsForm::copySelectedValue);
    m_summary->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_summary, &QWidget::customContextMenuRequested, menu,
            [this, menu](const QPoint& at) { menu->popup(m_summary->viewport()->mapToGlobal(at)); });
    // A double-click on a row copies its value as the menu item does.
    connect(m_summary, &QTreeWidget::itemDoubleClicked, this, &ID3TagsForm::copySelectedValue);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_summary);
    return page;
}

QWidget* ID3TagsForm::buildCoverPage() {
    auto* page = new QWidget;
    m_cover = named(u"iCover"_s, new QLabel);
    m_cover->setAlignment(Qt::AlignCenter);
    m_cover->setFixedSize(kCoverSide, kCoverSide);
    m_cover->setAccessibleName(u"Обложка"_s);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_cover, 0, Qt::AlignCenter);
    return page;
}

QWidget* ID3TagsForm::buildVersion1Page() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    m_v1Title = field(form, u"e1Title"_s, u"Название:"_s);
    m_v1Artist = field(form, u"e1Artist"_s, u"Исполнитель:"_s);
    m_v1Album = field(form, u"e1Album"_s, u"Альбом:"_s);
    m_v1Year = field(form, u"e1Year"_s, u"Год:"_s);
    m_v1Genre = genreBox(form, u"cb1Genre"_s);
    m_v1TrackNumber = field(form, u"e1TrackNum"_s, u"Трек №:"_s);
    m_v1Comment = memo(form, u"m1Comment"_s);
    return page;
}

QWidget* ID3TagsForm::buildVersion2Page() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    m_v2Title = field(form, u"e2Title"_s, u"Название:"_s);
    m_v2Artist = field(form, u"e2Artist"_s, u"Исполнитель:"_s);
    m_v2Album = field(form, u"e2Album"_s, u"Альбом:"_s);
    m_v2Year = field(form, u"e2Year"_s, u"Год:"_s);
    m_v2Genre = genreBox(form, u"cb2Genre"_s);
    m_v2Comment = memo(form, u"m2Comment"_s);
    m_v2Link = field(form, u"e2Link"_s, u"Ссылка:"_s);
    m_v2Composer = field(form, u"e2Compositor"_s, u"Композитор:"_s);
    m_v2LeadArtist = field(form, u"e2LeadArtist"_s, u"Исп. альбома:"_s);
    m_v2Copyright = field(form, u"e2Copyrights"_s, u"Автор. права:"_s);
    m_v2EncodedBy = field(form, u"e2Powered"_s, u"Издатель:"_s);
    m_v2TrackNumber = field(form, u"e2TrackNum"_s, u"Трек №:"_s);
    m_v2DiscNumber = field(form, u"e2DiscNum"_s, u"Диск №:"_s);
    m_v2Date = field(form, u"e2Date"_s, u"Дата:"_s);
    m_v2Isrc = field(form, u"e2ISRC"_s, u"ISRC:"_s);
    return page;
}

// On a missing file nothing in the window is touched and the caller must not show it.
bool ID3TagsForm::fill(const QString& path) {
    if (!QFileInfo::exists(path)) {
        ConfirmRemoveMissingTrack(m_table, m_prompt, path);
        return false;
    }
    // A file TagLib cannot read as MPEG shows empty fields.
    const TagDetails d = readTagDetails(path).value_or(TagDetails());
    m_fileName->setText(path);

    // Cleared first so that the previous file's picture does not stay when this file has none or
    // it fails to decode.
    m_cover->clear();
    QImage cover;
    // A picture that does not decode shows nothing.
    if (!d.cover.isEmpty() && cover.loadFromData(d.cover))
        m_cover->setPixmap(
            QPixmap::fromImage(cover.width() > kCoverSide || cover.height() > kCoverSide
                                   ? cover.scaled(kCoverSide, kCoverSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                   : cover));

    // One genre list from the options serves both genre boxes, reloaded on every fill.
    const QStringList genres = m_options.lines(Opt::mGenreList);
    m_v1Title->setText(d.v1.title);
    m_v1Artist->setText(d.v1.artist);
    m_v1Album->setText(d.v1.album);
    m_v1Year->setText(d.v1.year);
    setGenre(m_v1Genre, genres, d.v1.genre);
    m_v1TrackNumber->setText(d.v1.trackNumber);
    m_v1Comment->setPlainText(d.v1.comment);

    m_v2Title->setText(d.v2.title);
    m_v2Artist->setText(d.v2.artist);
    m_v2Album->setText(d.v2.album);
    m_v2Year->setText(d.v2.year);
    setGenre(m_v2Genre, genres, lineText(d.v2.genres));
    m_v2Comment->setPlainText(listText(d.v2.lyricist));
    m_v2Link->setText(d.v2.link);
    m_v2Composer->setText(lineText(d.v2.composer));
    m_v2LeadArtist->setText(lineText(d.v2.leadArtist));
    m_v2Copyright->setText(d.v2.copyright);
    m_v2EncodedBy->setText(d.v2.encodedBy);
    m_v2TrackNumber->setText(d.v2.trackNumber);
    m_v2DiscNumber->setText(d.v2.discNumber);
    m_v2Date->setText(d.v2.date);
    m_v2Isrc->setText(d.v2.isrc);

    // Emptied so rows from the previous file do not remain.
    m_summary->clear();
    QTreeWidgetItem* group = nullptr;
    // Rows are formatted for the current locale. Loudness rows are appended only when the table
    // has figures for this path that include a loudness value.
    std::vector<SummaryRow> rows = summaryRows(d, QLocale());
    if (const auto figures = m_table.loudnessOf(path); figures && figures->loudness) {
        const auto loudness = loudnessSummaryRows(*figures->loudness, figures->range, figures->truePeak, QLocale());
        rows.insert(rows.end(), loudness.begin(), loudness.end());
    }
    // A new bold header starts whenever a row's group differs from the one before, so rows must
    // come grouped together. The groups A, A, B, A would give three headers, two of them named A.
    for (const SummaryRow& row : rows) {
        if (!group || group->text(0) != row.group) {
            group = new QTreeWidgetItem(m_summary, {row.group});
            // Headers are enabled but not selectable, and they span both columns; only their
            // children carry values.
            group->setFlags(Qt::ItemIsEnabled);
            group->setFirstColumnSpanned(true);
            QFont bold = group->font(0);
            bold.setBold(true);
            group->setFont(0, bold);
            group->setExpanded(true);
        }
        new QTreeWidgetItem(group, {row.property, row.value});
    }
    // Run after the rows exist, because the column's size hint depends on their text.
    fitPropertyColumn();
    return true;
}

void ID3TagsForm::fitPropertyColumn() {
    // Property names are shown whole; the values take the rest.
    const QAbstractItemView* view = m_summary;
    // The wider of the longest name and the header caption. With a content width of 80 and a
    // header width of 70 the column gets 100 from the floor; with a content width of 140 it gets
    // 140.
    const int needed = std::max(view->sizeHintForColumn(0), m_summary->header()->sectionSizeHint(0));
    m_summary->setColumnWidth(0, std::max(kPropertyColumnWidth, needed));
}

// A failed fill (missing file) shows no window at all.
void ID3TagsForm::ShowTagWindow(const QString& path) {
    if (!fill(path))
        return;
    // Resized before centring so that rect() holds the size for this file's content.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    exec();
}

void ID3TagsForm::copySelectedValue() {
    const QList<QTreeWidgetItem*> selected = m_summary->selectedItems();
    // Only rows with a parent hold values; a selected group header copies nothing. With single
    // selection the first selected item is the only one.
    if (!selected.isEmpty() && selected.front()->parent())
        QGuiApplication::clipboard()->setText(selected.front()->text(1));
}
