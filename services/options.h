#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

#include "services/options_table.h"

// The program's options in memory: one value per row of the option table, starting at the row's default.
// The settings dialog edits them in place, the settings store loads and saves them, every other part reads them.
// `changed` is emitted only when a value really changes, so a reaction (a skin switched, a panel shown) runs
// exactly as often as a user's click would run it. GUI thread.
class Options : public QObject {
    Q_OBJECT
public:
    explicit Options(QObject* parent = nullptr);

    int integer(Opt id) const;
    bool flag(Opt id) const;
    QString text(Opt id) const;
    QStringList lines(Opt id) const;

    // The items of a list option and the text of its selected item (empty when none is selected).
    QStringList items(Opt id) const;
    // A hint per item that tells like-looking items apart (the address list names each address's adapter); empty
    // when the list has none.
    QStringList itemHints(Opt id) const;
    QString selectedItem(Opt id) const;

    // Integers, item indexes, colours, flags and radio buttons. An item index outside the list selects nothing.
    void setInteger(Opt id, int value);
    void setFlag(Opt id, bool value);
    void setText(Opt id, const QString& value);
    void setLines(Opt id, const QStringList& value);
    // Replaces a list's items and their hints (the address list is built at run time); the selection becomes none.
    void setItems(Opt id, const QStringList& items, const QStringList& hints = {});

    // Whether `value` is acceptable for an integer option of a limited range.
    static bool inRange(Opt id, int value);

Q_SIGNALS:
    void changed(Opt id);
    void itemsChanged(Opt id);

private:
    struct Value {
        int number = 0;
        QString text;
        QStringList lines;
        QStringList items;
        QStringList hints;
    };

    Value& at(Opt id) { return m_values[static_cast<size_t>(id)]; }
    const Value& at(Opt id) const { return m_values[static_cast<size_t>(id)]; }

    std::vector<Value> m_values;
};
