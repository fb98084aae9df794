/*
 * Presents the library table's rows as a Qt table model. A fixed column layout maps each grid
 * column to a field, a header, a width and an editable flag. Cell values come from a cache of
 * TrackRecords, which is filled a block of rows at a time by asking the table for the IDs in that
 * block. Edits are compared with the current edit value and then handed to the table's
 * applyUserEdit, and drags carry the selected rows' IDs. The table's rowsReset signal empties the
 * cache inside a model reset, while rowChanged drops one cached record and repaints its row.
 */
#include "library/library_model.h"

#include <QLocale>
#include <QMimeData>

#include <array>

#include "library/library_table.h"
#include "services/time_format.h"

using namespace Qt::StringLiterals;

namespace {

// One grid column: the field it shows (none for the marker column), its header text, its starting
// width, and whether the user may edit its cells.
struct GridColumn {
    std::optional<LibraryField> field;
    const char* header;
    int width;
    bool editable;
};

// The position in this array is the model's column number, so fieldOfColumn, columnOfField,
// columnWidth and flags all index it directly. Only the first entry has no field.
const std::array<GridColumn, 11> kColumns{{
    {std::nullopt, "*", 20, false},
    {LibraryField::Artist, "Исполнитель", 160, true},
    {LibraryField::Title, "Название", 200, true},
    {LibraryField::Album, "Альбом", 130, true},
    {LibraryField::Genre, "Жанр", 97, true},
    {LibraryField::Year, "Год", 53, true},
    {LibraryField::RCount, "Ротаций", 59, true},
    {LibraryField::Duration, "Продолжительность", 64, false},
    {LibraryField::Rate, "Рейтинг", 50, true},
    {LibraryField::Bitrate, "Битрейт", 51, false},
    {LibraryField::DateAdded, "Добавлено", 80, true},
}};

// Rows are read this many at a time; the cache holds at most a few screens' worth of blocks.
constexpr int kBlock = 128;
// With 128-row blocks the limit is 8192 records. Once the cache grows past it, the whole cache is
// emptied before the next block is read; entries are not evicted one by one.
constexpr int kCacheLimit = 64 * kBlock;

// Turns a stored value into cell text: the rating with two decimals (3.5 shows as 3.50), the
// duration in seconds through FormatSeconds, the date in a short format, and any other field as
// its plain string.
QString displayText(LibraryField field, const QVariant& value) {
    switch (field) {
        case LibraryField::Rate:
            return QString::asprintf("%.2f", value.toDouble());
        case LibraryField::Duration:
            return FormatSeconds(value.toInt());
        case LibraryField::DateAdded:
            // Russian whatever the machine's locale, as every date the program shows.
            return QLocale(QLocale::Russian, QLocale::Russia).toString(value.toDateTime(), QLocale::ShortFormat);
        case LibraryField::Genre: {
            // Entries are stored one per line, each with its line end; the cell shows the lines.
            QString text = value.toString();
            // For example "Rock\r\nPop\r\n" becomes "Rock\nPop"; only one trailing line end is
            // dropped.
            text.replace(u"\r\n"_s, u"\n"_s);
            if (text.endsWith(u'\n'))
                text.chop(1);
            return text;
        }
        default:
            return value.toString();
    }
}

}  // namespace

const char* const LibraryModel::kRowsMime = "application/x-marvolin-library-rows";

LibraryModel::LibraryModel(LibraryTable& table, QObject* parent) : QAbstractTableModel(parent), m_table(table) {
    connect(&m_table, &LibraryTable::rowsReset, this, &LibraryModel::resetRows);
    connect(&m_table, &LibraryTable::rowChanged, this, &LibraryModel::refreshRow);
}

// A column out of range gives no field, the same as the marker column, so callers handle both
// alike.
std::optional<LibraryField> LibraryModel::fieldOfColumn(int column) {
    return column >= 0 && column < int(kColumns.size()) ? kColumns[size_t(column)].field : std::nullopt;
}

// Gives -1 for a field that no grid column shows, such as File.
int LibraryModel::columnOfField(LibraryField field) {
    for (size_t i = 0; i < kColumns.size(); ++i)
        if (kColumns[i].field == field)
            return static_cast<int>(i);
    return -1;
}

int LibraryModel::columnWidth(int column) {
    return kColumns[size_t(column)].width;
}

int LibraryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_table.recordCount();
}

int LibraryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kColumns.size());
}

// Finds grid row r's record by its ID. On a miss, it reads the whole aligned block that holds r in
// one query, so the neighbouring rows a view scrolls to are already cached. For example, r = 300
// gives first = 256 and last = min(384, record count). Returns null when the table returns no
// record for that ID. The pointer is only good until the cache is next changed.
const TrackRecord* LibraryModel::row(int r) const {
    const qint64 id = m_table.idAt(r);
    auto found = m_cache.constFind(id);
    if (found != m_cache.cend())
        return &found.value();
    if (m_cache.size() > kCacheLimit)
        m_cache.clear();
    const int first = r - r % kBlock;
    const int last = std::min(first + kBlock, m_table.recordCount());
    std::vector<qint64> ids;
    for (int i = first; i < last; ++i)
        ids.push_back(m_table.idAt(i));
    for (TrackRecord& record : m_table.records(ids))
        m_cache.emplace(record.ID, std::move(record));
    found = m_cache.constFind(id);
    return found != m_cache.cend() ? &found.value() : nullptr;
}

// Field columns answer only the display, edit and tooltip roles; the marker column and every other
// role get an empty variant. Genre is the one field whose edit value and tooltip are its
// multi-line display text. Other fields edit their raw value and have no tooltip.
QVariant LibraryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_table.recordCount())
        return {};
    const auto field = fieldOfColumn(index.column());
    if (!field || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole))
        return {};
    const TrackRecord* record = row(index.row());
    if (!record)
        return {};
    const QVariant value = record->value(*field);
    if (role == Qt::EditRole)
        return *field == LibraryField::Genre ? displayText(*field, value) : value;
    if (role == Qt::ToolTipRole)
        return *field == LibraryField::Genre ? displayText(*field, value) : QVariant();
    return displayText(*field, value);
}

QVariant LibraryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < int(kColumns.size()))
        return QString::fromUtf8(kColumns[size_t(section)].header);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Every valid cell can be dragged; whether it can be edited comes from the column layout.
Qt::ItemFlags LibraryModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid())
        f |= Qt::ItemIsDragEnabled;
    if (index.isValid() && kColumns[size_t(index.column())].editable)
        f |= Qt::ItemIsEditable;
    return f;
}

// Refuses roles other than edit, the marker column and read-only columns. The comparison uses
// data(EditRole), so genre is compared in the display form its editor was given.
bool LibraryModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const auto field = fieldOfColumn(index.column());
    if (role != Qt::EditRole || !field || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // An editor closed without a change stores nothing and writes no tag.
    if (value == data(index, Qt::EditRole))
        return true;
    return m_table.applyUserEdit(m_table.idAt(index.row()), *field, value);
}

QStringList LibraryModel::mimeTypes() const {
    return {QString::fromLatin1(kRowsMime)};
}

// A row arrives once for each selected cell, so each row is kept once. The rows are then sorted
// into grid order, and their IDs are joined with commas: selecting rows 5 and 2 sends row 2's ID
// first.
QMimeData* LibraryModel::mimeData(const QModelIndexList& indexes) const {
    QList<int> rows;
    for (const QModelIndex& index : indexes)
        if (!rows.contains(index.row()))
            rows << index.row();
    std::sort(rows.begin(), rows.end());
    QByteArrayList ids;
    for (int row : rows)
        ids << QByteArray::number(m_table.idAt(row));
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kRowsMime), ids.join(','));
    return mime;
}

// The cache is cleared between the begin and end of the reset, so the view rereads every visible
// row from the new ID list.
void LibraryModel::resetRows() {
    beginResetModel();
    m_cache.clear();
    endResetModel();
}

// The cached entry is dropped first. A record that is no longer in the listed rows (row -1) only
// loses its cache entry and repaints nothing.
void LibraryModel::refreshRow(qint64 id) {
    m_cache.remove(id);
    const int r = m_table.rowOf(id);
    if (r >= 0)
        Q_EMIT dataChanged(index(r, 0), index(r, columnCount() - 1));
}
