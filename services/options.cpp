/*
 * Holds one Value per option-table row, indexed by the Opt's position, which the table's
 * static_assert ties to its row order. Getters read that slot. Setters compare first and emit
 * changed only on a real difference. setFlag also clears the other buttons of a radio group, and
 * setItems replaces a list and resets its selection.
 */
#include "services/options.h"

#include "services/id3_genres.h"

Options::Options(QObject* parent) : QObject(parent) {
    for (const OptionRow& row : optionTable()) {
        Value value;
        value.number = row.defaultNumber;
        value.text = QString::fromUtf8(row.defaultText);
        for (const char* item : row.items)
            value.items << QString::fromUtf8(item);
        m_values.push_back(std::move(value));
    }
    // The genre memo starts from the ID3v1 genres rather than empty; a memo read at load replaces
    // it.
    at(Opt::mGenreList).lines = id3v1Genres();
}

int Options::integer(Opt id) const {
    return at(id).number;
}

bool Options::flag(Opt id) const {
    return at(id).number != 0;
}

QString Options::text(Opt id) const {
    return at(id).text;
}

QStringList Options::lines(Opt id) const {
    return at(id).lines;
}

QStringList Options::items(Opt id) const {
    return at(id).items;
}

QStringList Options::itemHints(Opt id) const {
    return at(id).hints;
}

QString Options::selectedItem(Opt id) const {
    const Value& v = at(id);
    // Any out-of-range number, including the -1 for none, gives an empty string instead of
    // indexing past the list.
    return v.number >= 0 && v.number < v.items.size() ? v.items[v.number] : QString();
}

bool Options::inRange(Opt id, int value) {
    const OptionRow& row = optionRow(id);
    // Only Integer rows have limits; every other kind passes here.
    return row.kind != OptionKind::Integer || (value >= row.minimum && value <= row.maximum);
}

void Options::setInteger(Opt id, int value) {
    Value& v = at(id);
    // An out-of-range index, say 5 in a three-item list, is stored as -1, so the selection is
    // either a real item or none.
    if (optionRow(id).kind == OptionKind::ItemIndex && (value < 0 || value >= v.items.size()))
        value = -1;
    if (v.number == value)
        return;
    v.number = value;
    Q_EMIT changed(id);
}

void Options::setFlag(Opt id, bool value) {
    const OptionRow& row = optionRow(id);
    // The other buttons of the group are cleared before this one is set, so the group never has
    // two ticked. Nothing is cleared when unticking.
    if (row.kind == OptionKind::Radio && value) {
        for (const OptionRow& other : optionTable())
            if (other.kind == OptionKind::Radio && other.radioGroup == row.radioGroup && other.id != id)
                setInteger(other.id, 0);
    }
    setInteger(id, value ? 1 : 0);
}

void Options::setText(Opt id, const QString& value) {
    if (at(id).text == value)
        return;
    at(id).text = value;
    Q_EMIT changed(id);
}

void Options::setLines(Opt id, const QStringList& value) {
    if (at(id).lines == value)
        return;
    at(id).lines = value;
    Q_EMIT changed(id);
}

void Options::setItems(Opt id, const QStringList& items, const QStringList& hints) {
    at(id).items = items;
    at(id).hints = hints;
    Q_EMIT itemsChanged(id);
    // Runs after itemsChanged, so listeners see the new list before the selection resets. changed
    // follows only if an item was selected.
    setInteger(id, -1);
}
