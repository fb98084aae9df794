/*
 * Flattens text into one playlist field, and strips the listed texts from tag values.
 */
#include "library/tag_text.h"

QString singleLineField(QString text) {
    for (const QChar c : {u'|', u'\r', u'\n', u'\0'})
        text.replace(c, u' ');
    return text;
}

QString TagTextCleaner::RemoveTagText(const QString& text) const {
    if (!m_enabled)
        return text;
    QString cleaned = text;
    // Removals run in list order: with "ab" then "c", "acb" keeps "ab"; in the reverse order it
    // ends empty.
    for (const QString& removal : m_removals)
        if (!removal.isEmpty())
            cleaned.remove(removal, Qt::CaseSensitive);
    return cleaned;
}
