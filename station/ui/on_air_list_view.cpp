/*
 * The table view of the on-air list and its drop handling. A delegate bolds the on-air row and
 * decorates the artist of auto-filled entries. Drags are accepted only when they carry an on-air
 * entry or library rows. A drop never moves model rows itself; it becomes one of two signals, a
 * row move or a list of library ids with a target row, for the playlist commands to act on.
 */
#include "station/ui/on_air_list_view.h"

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QStyledItemDelegate>

#include "library/library_model.h"
#include "services/ui/font_fit.h"
#include "station/on_air_list.h"

using namespace Qt::StringLiterals;

namespace {

// The entry on air stands out in bold; an auto-filled entry carries the auto-fill picture before its artist.
class OnAirDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The look comes from the model's own roles, so the view keeps no state of its own about
        // which row is on air.
        if (index.data(OnAirList::OnAirRole).toBool())
            option->font.setBold(true);
        if (index.column() == OnAirList::ArtistColumn &&
            index.data(OnAirList::OriginRole).toInt() == static_cast<int>(EntryOrigin::AutoFill)) {
            const QWidget* view = option->widget;
            // Uses the view's style when the option names a widget, and the application style
            // otherwise.
            option->icon = (view ? view->style() : QApplication::style())->standardIcon(QStyle::SP_BrowserReload);
            option->features |= QStyleOptionViewItem::HasDecoration;
        }
    }
};

// Either of the two formats makes a drag welcome. Null mime data is refused.
bool carriesOurs(const QMimeData* mime) {
    return mime && (mime->hasFormat(QString::fromLatin1(OnAirList::kEntryMime)) ||
                    mime->hasFormat(QString::fromLatin1(LibraryModel::kRowsMime)));
}

}  // namespace

OnAirListView::OnAirListView(QWidget* parent) : QTableView(parent) {
    setObjectName(u"PlayList"_s);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(true);
    setShowGrid(false);
    setWordWrap(false);
    verticalHeader()->hide();
    // Row height follows the font: its line height plus 4 pixels, set each time fitToFont runs the
    // lambda.
    fitToFont(this, [this] { verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4); });
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(0);
    setItemDelegate(new OnAirDelegate(this));
}

void OnAirListView::dragEnterEvent(QDragEnterEvent* event) {
    if (carriesOurs(event->mimeData()))
        event->acceptProposedAction();
}

void OnAirListView::dragMoveEvent(QDragMoveEvent* event) {
    if (carriesOurs(event->mimeData()))
        event->acceptProposedAction();
}

void OnAirListView::dropEvent(QDropEvent* event) {
    const QMimeData* mime = event->mimeData();
    // The row is -1 when the drop lands on empty space below the rows. Library rows then go to the
    // end of the list, and an entry drag emits nothing.
    const int target = indexAt(event->position().toPoint()).row();
    if (mime->hasFormat(QString::fromLatin1(OnAirList::kEntryMime))) {
        bool ok = false;
        // An entry drag carries its source row as decimal text; text that does not parse makes the
        // drop emit nothing.
        const int from = mime->data(QString::fromLatin1(OnAirList::kEntryMime)).toInt(&ok);
        if (ok && target >= 0)
            Q_EMIT entryDragged(from, target);
    } else if (mime->hasFormat(QString::fromLatin1(LibraryModel::kRowsMime))) {
        std::vector<qint64> ids;
        // Library ids arrive comma-separated. Pieces that do not parse as integers are skipped, so
        // "5,x,7" gives {5, 7}.
        for (const QByteArray& id : mime->data(QString::fromLatin1(LibraryModel::kRowsMime)).split(','))
            if (bool ok = false; id.toLongLong(&ok), ok)
                ids.push_back(id.toLongLong());
        Q_EMIT libraryRowsDropped(ids, target);
    }
    // The model is never asked to move rows itself.
    event->setDropAction(Qt::CopyAction);
    // The drop is accepted even when no signal was emitted.
    event->accept();
}
